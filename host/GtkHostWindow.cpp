/*
 * Wraps a GTK window holding a WebKit view and lets any thread drive it: every view member queues
 * a closure under tasksMutex_, and one idle callback drains the queue on the GTK thread. The
 * view's signals come back through the free callbacks to OnLoadFinished and OnNavigation, which
 * report to the Handlers. OnNavigation also turns dropped song files into fileDropped and sends
 * off-site web addresses to xdg-open. ShowPage records the page's origin, and later navigations
 * are judged against it.
 */
#include "host/GtkHostWindow.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <future>

#include "platform/Process.h"

namespace host {
namespace {

// The control fills the window except a strip of this height at the bottom.
constexpr int kBottomMargin = 10;

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkHostWindow*>(self)->RequestClose();
  return TRUE;  // the window stays until the control confirms (11024)
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<GtkHostWindow*>(self)->OnLoadFinished();
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer self) {
  // Only navigation and new-window decisions are judged here; other types, such as responses, get
  // WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // Ignoring the decision and returning TRUE cancels the load; FALSE lets WebKit proceed.
  if (!static_cast<GtkHostWindow*>(self)->OnNavigation(uri ? uri : "")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

std::string OriginOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  const size_t path = url.find('/', scheme + 3);
  return url.substr(0, path);
}

}  // namespace

GtkHostWindow::GtkHostWindow(Handlers handlers, int width, int height) : handlers_(std::move(handlers)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_icon_name(GTK_WINDOW(window_), "audio-x-generic");

  // An ephemeral context: the shell page's session cookie lives only as
  // long as this window.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webView_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  // Drops only the reference that webkit_web_context_new_ephemeral returned.
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(webView_);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  gtk_widget_set_margin_bottom(GTK_WIDGET(webView_), kBottomMargin);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDeleteEvent), this);
  g_signal_connect(webView_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(webView_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
}

GtkHostWindow::~GtkHostWindow() {
  {
    std::lock_guard lock(tasksMutex_);
    // Set first so PostToGtk calls from the control thread stop queueing; tasks already queued are
    // discarded without running.
    quitting_ = true;
    tasks_.clear();
  }
  if (window_) gtk_widget_destroy(window_);
  // Let WebKit finish tearing down its processes before we go.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void GtkHostWindow::Run() { gtk_main(); }

void GtkHostWindow::Quit() {
  PostToGtk([] { gtk_main_quit(); });
}

void GtkHostWindow::PostToGtk(std::function<void()> task) {
  std::lock_guard lock(tasksMutex_);
  if (quitting_) return;
  tasks_.push_back(std::move(task));
  // One idle callback serves every task queued until the drain finds the queue empty.
  if (drainScheduled_) return;
  drainScheduled_ = true;
  g_idle_add(
      [](gpointer self) -> gboolean {
        static_cast<GtkHostWindow*>(self)->DrainTasks();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkHostWindow::DrainTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(tasksMutex_);
      if (tasks_.empty()) {
        // Reset in the same locked step that sees the queue empty, so a concurrent post either
        // lands in this drain or schedules a new one.
        drainScheduled_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs outside the lock so a task may itself call PostToGtk.
    task();
  }
}

void GtkHostWindow::RequestClose() {
  if (handlers_.closeRequested) handlers_.closeRequested();
}

void GtkHostWindow::SetTitle(const std::string& title) {
  PostToGtk([this, title] { gtk_window_set_title(GTK_WINDOW(window_), title.c_str()); });
}

void GtkHostWindow::Resize(int width, int height) {
  PostToGtk([this, width, height] {
    // The skin's size, as far as the screen allows, centred on it.
    GdkRectangle area{0, 0, width, height};
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    // Without a monitor the area stays the requested size at 0,0. Example: 1200x900 in a workarea
    // at 0,32 of 1920x1048 gives a 1200x900 window moved to 360,106.
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    const int w = std::min(width, area.width);
    const int h = std::min(height, area.height);
    gtk_window_resize(GTK_WINDOW(window_), w, h);
    gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
  });
}

void GtkHostWindow::ShowPage(const std::string& url) {
  PostToGtk([this, url] {
    // Recorded before loading so this page's own navigations compare against its own origin.
    pageOrigin_ = OriginOf(url);
    webkit_web_view_load_uri(webView_, url.c_str());
    gtk_widget_show_all(window_);
    visible_ = true;
  });
}

void GtkHostWindow::BringToFront() {
  PostToGtk([this] {
    gtk_widget_show_all(window_);
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present(GTK_WINDOW(window_));
    visible_ = true;
  });
}

void GtkHostWindow::ShowMessage(const std::string& text) {
  auto shown = std::make_shared<std::promise<void>>();
  std::future<void> done = shown->get_future();
  PostToGtk([this, text, shown] {
    // Parented to the window only while it is shown. gtk_dialog_run blocks the GTK thread in a
    // nested loop until OK is pressed, and set_value then releases the waiting caller.
    GtkWidget* dialog = gtk_message_dialog_new(visible_ ? GTK_WINDOW(window_) : nullptr, GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "RiffBox");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    shown->set_value();
  });
  // A GTK side that is already going away never runs the task; don't wait
  // for it forever.
  done.wait_for(std::chrono::minutes(10));
}

void GtkHostWindow::Close() {
  PostToGtk([this] {
    // Only hides the window; the widget is destroyed by the destructor.
    gtk_widget_hide(window_);
    visible_ = false;
  });
}

void GtkHostWindow::OnLoadFinished() {
  const char* uri = webkit_web_view_get_uri(webView_);
  if (handlers_.pageLoaded) handlers_.pageLoaded(uri ? uri : "");
}

bool GtkHostWindow::OnNavigation(const std::string& uri) {
  // A song file dropped on the view arrives as a navigation to its file
  // address: open it in the program instead of showing it as a page.
  if (uri.starts_with("file://")) {
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (path) {
      if (handlers_.fileDropped) handlers_.fileDropped(path);
      g_free(path);
    }
    // False cancels the navigation, also when the address cannot be converted to a path.
    return false;
  }
  // The window shows the control's pages only; other addresses (a service
  // page, help) belong in the user's browser.
  if (!pageOrigin_.empty() && OriginOf(uri) != pageOrigin_ && (uri.starts_with("http://") || uri.starts_with("https://"))) {
    (void)platform::StartProcess({"xdg-open", uri});
    return false;
  }
  return true;
}

}  // namespace host

// GTK helpers of the window tests: pumping the main loop, running script in
// the page, and a screenshot of the view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace host_test {

// Runs GTK until `done` or the time-out.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!gtk_main_iteration_do(FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs an async JavaScript function body in the page; its result as text,
// nullopt after the time-out. The result lives on the heap, shared with the
// callback: WebKit may still answer a call given up on (at the latest when
// the view goes), and must not write into a stack frame that is gone.
inline std::optional<std::string> RunInPage(WebKitWebView* view, const char* body,
                                            std::chrono::seconds timeout = std::chrono::seconds(40)) {
  struct Result {
    bool done = false;
    std::optional<std::string> text;
  };
  auto result = std::make_shared<Result>();
  GCancellable* cancellable = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(
      view, body, -1, nullptr, nullptr, nullptr, cancellable,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        std::unique_ptr<std::shared_ptr<Result>> owner(static_cast<std::shared_ptr<Result>*>(data));
        Result& r = **owner;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value) {
          gchar* text = jsc_value_to_string(value);
          r.text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          r.text = std::string("error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        }
        r.done = true;
      },
      new std::shared_ptr<Result>(result));
  const bool answered = PumpUntil([&] { return result->done; }, timeout);
  if (!answered) g_cancellable_cancel(cancellable);
  g_object_unref(cancellable);
  if (!answered) return std::nullopt;
  return result->text;
}

// Distinct colours in the visible page: a blank or unpainted view has one.
// The snapshot's state is shared with its callback for the same reason as
// RunInPage's.
inline size_t ColoursInSnapshot(WebKitWebView* view, const std::string& pngPath) {
  struct Shot {
    bool done = false;
    cairo_surface_t* surface = nullptr;
    ~Shot() {
      if (surface) cairo_surface_destroy(surface);
    }
  };
  auto shot = std::make_shared<Shot>();
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        std::unique_ptr<std::shared_ptr<Shot>> owner(static_cast<std::shared_ptr<Shot>*>(data));
        (*owner)->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
        (*owner)->done = true;
      },
      new std::shared_ptr<Shot>(shot));
  if (!PumpUntil([&] { return shot->done; }) || !shot->surface) return 0;
  cairo_surface_write_to_png(shot->surface, pngPath.c_str());
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_surface(cr, shot->surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  std::set<uint32_t> colours;
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < 300; y += 3) {
    for (int x = 0; x < 400; x += 3) colours.insert(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
  }
  cairo_surface_destroy(image);
  return colours.size();
}

}  // namespace host_test

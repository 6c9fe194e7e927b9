// Reads song texts into the core: the song text reader wired to the content
// checks, the core's song builder, the UI pushes, the message facility and
// the edition of the running program. UI thread only.
#pragma once

#include <string_view>

#include "engine/EngineContentCheck.h"
#include "engine/EngineSongBuilder.h"
#include "song/SongLoadStatus.h"
#include "song/SongMessages.h"
#include "song/SongSession.h"
#include "song/SongTextLoader.h"
#include "song/SongView.h"

namespace engine {

// Forward declaration only; the adapters hold a CEngineMain reference and never copy it.
class CEngineMain;

// Owns every adapter the song text reader needs together with the reader itself; one instance
// serves all song loads of a core.
class EngineSongLoader {
 public:
  EngineSongLoader(CEngineMain& engine, song::SongSite site);

  song::SongLoadStatus LoadSongText(std::string_view data, song::SongDataForm form, song::ServiceCheck check);
  // Direct access to the reader, for callers that need more than LoadSongText.
  song::SongTextLoader& Loader() { return loader_; }

 private:
  // Song view that reaches the host's loading dialog and the UI movie through the engine.
  class View : public song::SongView {
   public:
    explicit View(CEngineMain& engine) : engine_(engine) {}
    void OpenLoadingDialog() override;
    void SetLoadingProgress(int percent) override;
    void CloseLoadingDialog() override;
    void ShowTitle(const std::string& title) override;
    void ShowMasterVolume(int volume) override;
    void ShowKey(const std::string& keyId, const std::string& keyName) override;

   private:
    CEngineMain& engine_;
  };
  // Song messages routed to the engine's message facility and catalog, each of which may be
  // absent.
  class Messages : public song::SongMessages {
   public:
    explicit Messages(CEngineMain& engine) : engine_(engine) {}
    void ShowErrorMessage(const std::string& key, const std::string& defaultText) override;
    void ShowServiceError(const std::string& extraText, int code, int state) override;
    std::string LookupMessage(const std::string& section, const std::string& key,
                              const std::string& defaultText) override;

   private:
    CEngineMain& engine_;
  };
  // Reports the site given at construction, unchanged, for every load.
  class Session : public song::SongSession {
   public:
    explicit Session(song::SongSite site) : site_(std::move(site)) {}
    song::SongSite Site() const override { return site_; }

   private:
    song::SongSite site_;
  };

  // Members are built in this order; loader_ must stay after the other five because its
  // constructor takes references to them.
  EngineContentCheck content_;
  EngineSongBuilder builder_;
  View view_;
  Messages messages_;
  Session session_;
  song::SongTextLoader loader_;
};

}  // namespace engine

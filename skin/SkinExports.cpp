// The two exports of a skin package. Only these leave the package: it is
// built with hidden visibility, so that two packages loaded together (both
// editions) never bind to each other's code or data.
#include "skin/RiffBoxSkinInterface.h"

#include <new>

#include "platform/Folders.h"
#include "skin/PackageSkin.h"
#include "skin/SkinEmbedded.h"

__attribute__((visibility("default"))) void* CreateSkin() {
  const std::string folder = platform::ModuleFolderOf(reinterpret_cast<const void*>(&CreateSkin));
  // Nothing may unwind into the caller, which may not be built like us.
  try {
    skin::CRiffBoxSkin* object =
        new skin::PackageSkin(skin::EmbeddedResourceTable(), std::string(skin::EmbeddedPassPhrase()), folder);
    return object;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

__attribute__((visibility("default"))) void ReleaseSkin(void* skinObject) {
  delete static_cast<skin::CRiffBoxSkin*>(skinObject);
}

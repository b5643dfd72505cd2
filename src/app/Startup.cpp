#include "app/Startup.h"

namespace brevimo {

// The decode layer's start-up lands here; until then this build decodes only through the
// sources of its own (SourceMakers), which need no start.
BackendStart StartDecodeBackends(const std::string& /*programFolder*/) {
    return BackendStart::kReady;
}

void StopDecodeBackends() {}

int InstallDefaultSoundFont(const std::string& /*programFolder*/) {
    return 0;
}

}  // namespace brevimo

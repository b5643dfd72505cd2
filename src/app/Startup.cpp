#include "app/Startup.h"

namespace brevimo {

// The same start-up the CLI makes.
BackendStart StartDecodeBackends(const std::string& programFolder) {
    return StartBackends(programFolder);
}

void StopDecodeBackends() {
    StopBackends();
}

}  // namespace brevimo

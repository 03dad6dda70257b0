// Process entry point of the desktop shell.
#include "context/assets.hpp"
#include "context/build_context.hpp"
#include "context/config.hpp"
#include "framework/qt/qt_backend.hpp"
#include "src/lib.hpp"

// The backend factory keeps a reference to the local `process`; it stays valid because run() ends
// the process and never returns, so this frame outlives the call.
int main(int argc, char** argv) {
  auto process = qv::fw::capture_process(argc, argv);
  qv::shell::Startup startup;
  startup.version = qv::ctx::kVersion;
  startup.make_backend = [&process] { return qv::fw::qt::make_backend(process); };
  startup.build_context = [] { return qv::ctx::build_context(qv::ctx::embedded_assets()); };
  qv::shell::run(process, std::move(startup));
}

// package_driver: the shelfgame program, headless, with its package folder
// named on the command line, for the tests that run the game against a
// damaged or missing package. The other options are shelfgame's.
//
//   package_driver --package DIR [shelfgame options]
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/host/host.h"
#include "src/app/console_report.h"
#include "src/app/service_address.h"
#include "src/app/services.h"
#include "src/gameplay/autoplay_bot.h"

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--package") {
        std::fprintf(stderr, "usage: package_driver --package DIR [shelfgame options]\n");
        return 2;
    }
    engine::Application::SetPackagePath(argv[2]);
    std::vector<char*> args{argv[0]};
    for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    App::InstallServices();
    return engine::host::Main(static_cast<int>(args.size()) - 1, args.data(), "Logo",
                              [](const engine::host::Options& options) {
                                  App::UseService(options.service);
                                  App::ReportToConsole();
                                  if (options.autoplay) Orvel::Tessarine::GamePlay::AutoplayBot::Instance();
                              });
}

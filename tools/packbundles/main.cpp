// packbundles: builds the package folder (bundle archives, the built-in
// version file and the built-in resources) from the content folder. The build runs it; see --help for
// the folder rule.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bundle/pack.h"
#include "engine/json/json.h"

namespace {

// Turns the command line into a PackOptions, hands that to engine::bundle::Pack and reports the
// outcome through the exit code: 0 for success or help, 1 when the settings file cannot be used or
// packing fails, 2 for a bad command line. The settings file is opened only after all arguments
// are parsed, so the options may come in any order. Errors go to stderr, while help and the
// closing summary go to stdout.
const char* kUsage =
    "usage: packbundles --content DIR --out DIR [--settings FILE]\n"
    "                   [--resources DIR] [--bundle-path NAME] [--version N]\n"
    "\n"
    "  --content DIR      the folder whose sub-folders are bundles (content/bundles);\n"
    "                     a missing folder gives an empty package\n"
    "  --out DIR          the package folder to write\n"
    "  --settings FILE    the settings file whose \"bundlePassword\" encrypts the\n"
    "                     bundles marked encrypted\n"
    "  --resources DIR    the built-in resources (content/resources), copied to\n"
    "                     DIR/resources; a missing folder gives an empty one\n"
    "  --bundle-path NAME the bundles' folder below DIR, as the version file's\n"
    "                     \"BundleRelativePath\" (default: bundles)\n"
    "  --version N        the version file's \"VersionNum\" (default: 1)\n"
    "\n";

// The password, never printed.
bool ReadPassword(const std::string& file, std::string& password) {
    // Binary mode hands the parser the file's bytes as they are, with no newline translation on
    // Windows.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "packbundles: cannot read the settings file " << file << "\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    engine::json::Json doc;
    // Valid JSON is not enough: a top-level array such as [1] parses but is refused, since the key
    // lookup below needs an object.
    if (!engine::json::Parse(text.str(), doc) || !doc.is_object()) {
        std::cerr << "packbundles: the settings file " << file << " is not a JSON object\n";
        return false;
    }
    engine::json::Read(doc, "bundlePassword", password);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    engine::bundle::PackOptions options;
    std::string settings;
    bool haveContent = false, haveOut = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage << engine::bundle::kPackRule;
            return 0;
        }
        // Runs before the name is recognised, because each option other than help takes a value.
        // An unknown word in last place therefore stops here, and one further forward reaches the
        // final else.
        if (i + 1 >= args.size()) {
            std::cerr << "packbundles: " << a << " needs a value (or is unknown)\n" << kUsage;
            return 2;
        }
        // Steps past the value, whatever it looks like: "--out --settings" names an output folder
        // "--settings".
        const std::string& v = args[++i];
        if (a == "--content") {
            options.source = v;
            haveContent = true;
        } else if (a == "--out") {
            options.output = v;
            haveOut = true;
        } else if (a == "--settings") {
            settings = v;
        } else if (a == "--resources") {
            options.resources = v;
        } else if (a == "--bundle-path") {
            options.bundlePath = v;
        } else if (a == "--version") {
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // For "12x", end stops at the x and is refused. An empty value leaves end on the
            // terminator, so it needs its own test. The range test keeps the cast below lossless.
            if (v.empty() || *end || n < INT32_MIN || n > INT32_MAX) {
                std::cerr << "packbundles: --version needs a 32-bit whole number\n";
                return 2;
            }
            options.versionNum = static_cast<int32_t>(n);
        } else {
            std::cerr << "packbundles: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (!haveContent || !haveOut) {
        std::cerr << "packbundles: --content and --out are required\n" << kUsage;
        return 2;
    }
    // A failed read ends the run before Pack is called.
    if (!settings.empty() && !ReadPassword(settings, options.password)) return 1;

    engine::bundle::PackResult r = engine::bundle::Pack(options);
    if (!r.ok) {
        for (const std::string& e : r.errors) std::cerr << "packbundles: " << e << "\n";
        return 1;
    }
    std::cout << "packbundles: " << r.bundles.size() << " bundle(s) into " << options.output.string() << "\n";
    return 0;
}

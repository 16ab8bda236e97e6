#include "src/assets/asset_ref.h"

std::shared_ptr<AssetRef> AssetRef::Parse(std::string_view content) {
    bool blank = true;
    for (char c : content) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
            blank = false;
            break;
        }
    }
    if (blank) return nullptr;
    size_t slash = content.rfind('/');
    if (slash == std::string_view::npos) return nullptr;
    return std::make_shared<AssetRef>(std::string(content.substr(0, slash)), std::string(content.substr(slash + 1)));
}

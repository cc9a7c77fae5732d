#include "korvelin/lines/record_fields.h"

#include "formats/text.h"

namespace korvelin {

std::string FilterCode(std::string_view filterName) {
    std::string name = platform::TrimRight(filterName);
    std::string code;
    if (name.size() == 1) {
        code = " " + name;
    } else if (name == "Dark") {
        code = " d";
    } else {
        code = name.substr(0, 2);
    }
    return platform::PadRight(code, 2);
}

bool IsSkyName(std::string_view object) {
    std::string name = platform::Upper(platform::Trim(object));
    return name == "SKY" || name == "SKYNEXT" || name == "SKYLAST";
}

}  // namespace korvelin

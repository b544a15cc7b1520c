#include "production/Production.h"

namespace {

// content/production.txt as the build found it.
constexpr std::string_view kBuiltInText =
#include "production/BuiltInProduction.inc"
    ;

}  // namespace

const TProduction& BuiltInProduction() {
    static const TProduction production = ReadProduction(kBuiltInText, "production.txt (built in)");
    return production;
}

#include <map>
#include <string>

#include "tests/support/synthetic_parts.h"

// The options screen's texts ("IAM/Options"): the labels and captions of the option
// records, read as the first [ ] section of their line, and the save question's three
// lines, read whole. Lines the records do not name read "[Line n]".

namespace velmora::testkit::synthetic_parts {

namespace {

const std::map<int, std::string> kNamedLines = {
    {0, "[Display]"},         {1, "[Screen size]"},    {2, "[View distance]"}, {3, "[200 m]"},
    {4, "[150 m]"},           {5, "[100 m]"},          {6, "[50 m]"},          {7, "[25 m]"},
    {16, "[Sound]"},          {17, "[Voices]"},        {18, "[Music]"},        {19, "[Effects]"},
    {20, "[3D sound]"},       {21, "[Game]"},          {28, "[Controls]"},     {35, "[Configuration 1]"},
    {36, "[Up]"},             {37, "[Down]"},          {38, "[Left]"},         {39, "[Right]"},
    {62, "[Off]"},            {63, "[On]"},            {67, "[Graphics card]"}, {68, "[Default card]"},
    {73, "[Low]"},            {74, "[Medium]"},        {75, "[High]"},         {77, "[Keyboard]"},
    {78, "[Joypad]"},         {80, "[Back]"},          {81, "[Restore defaults]"},
    {84, "Save the changes?"}, {85, "Save"},           {86, "Discard"},
};

}  // namespace

void addOptionsFiles(Files& files) {
    std::vector<std::uint8_t> bytes;
    for (int n = 0; n <= 86; ++n) {
        const auto named = kNamedLines.find(n);
        const std::string line = named != kNamedLines.end() ? named->second : "[Line " + std::to_string(n) + "]";
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
    }
    files["IAM/Options"] = std::move(bytes);
}

}  // namespace velmora::testkit::synthetic_parts

/*
 * Rewrites a bulk data file in place, in two passes over its lines held in memory. The first pass
 * collects the (dimension, tag) pairs in use, and each pair is then given a property id of its
 * own. The second pass puts those ids into the element cards and inserts the property and material
 * cards before ENDDATA. The file is overwritten only after the whole new text has been built.
 */
#include "nastran_properties.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// The dimension of the elements of a card, 0 for other cards.
int card_dimension(const std::string& card) {
  if (card == "CROD") return 1;
  if (card == "CTRIA3" || card == "CQUAD4") return 2;
  if (card == "CTETRA" || card == "CPYRAM" || card == "CPENTA" || card == "CHEXA") return 3;
  return 0;
}

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw tool_failure(exit_engine_failed, fmt::format("cannot write '{}': {}", path, why));
}

}  // namespace

void add_nastran_properties(const std::string& path, const tag_names& names) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    if (!in) fail(path, std::strerror(errno));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // First pass: the tags each dimension uses. Cards are "NAME,eid,pid,...".
  std::map<std::pair<int, int>, int> property_of;  // (dimension, tag) -> property id
  int largest = 0;
  for (const std::string& line : lines) {
    const std::size_t first = line.find(',');
    // Lines without a comma, such as ENDDATA, are not element cards.
    if (first == std::string::npos) continue;
    const int dimension = card_dimension(line.substr(0, first));
    if (dimension == 0) continue;
    const std::size_t second = line.find(',', first + 1);
    const std::size_t third = line.find(',', second + 1);
    // This one test covers both commas: when the second is missing, the search for the third
    // merely restarts at the beginning of the line.
    if (second == std::string::npos || third == std::string::npos) fail(path, "malformed card");
    // The third field: "CTRIA3,7,2,..." gives tag 2.
    const int tag = std::stoi(line.substr(second + 1, third - second - 1));
    // A repeated pair leaves the map unchanged; 0 stands until the ids are given out below.
    property_of.emplace(std::make_pair(dimension, tag), 0);
    largest = std::max(largest, tag);
  }
  // Volumes keep their tags first, then faces, then edges.
  std::map<int, int> owner;  // property id -> dimension holding it
  // Starting above every tag means a new id can't collide with a tag that is handled later.
  int next = largest + 1;
  for (int dimension = 3; dimension >= 1; --dimension) {
    for (auto& [key, property] : property_of) {
      if (key.first != dimension) continue;
      // A tag is kept only if it is positive and no earlier pair holds it. With volume tags 1 and
      // 2 and face tags 1 and 3, the volumes keep 1 and 2, face tag 1 becomes 4 and face tag 3
      // stays 3.
      const bool free = key.second > 0 && owner.find(key.second) == owner.end();
      property = free ? key.second : next++;
      owner[property] = dimension;
    }
  }

  std::ostringstream out;
  for (const std::string& line : lines) {
    // The new cards have to come before ENDDATA, which closes the bulk data.
    if (line == "ENDDATA") {
      for (const auto& [key, property] : property_of) {
        const auto& by_tag = names[static_cast<std::size_t>(key.first)];
        const auto name = by_tag.find(key.second);
        static const char* const kinds[] = {"", "edges", "faces", "volume elements"};
        out << fmt::format("$ property {}: {} of tag {}{}\n", property, kinds[key.first],
                           key.second, name == by_tag.end() ? "" : " (" + name->second + ")");
        // The field after the property id is the material: all three cards refer to MAT1 number 1,
        // written below.
        if (key.first == 1) out << fmt::format("PROD,{},1,1.0\n", property);
        if (key.first == 2) out << fmt::format("PSHELL,{},1,1.0,1,,1\n", property);
        if (key.first == 3) out << fmt::format("PSOLID,{},1\n", property);
      }
      if (!property_of.empty())
        out << "$ material: placeholder values, set your own\nMAT1,1,210000.0,,0.3\n";
      out << line << '\n';
      continue;
    }
    const std::size_t first = line.find(',');
    const int dimension = first == std::string::npos ? 0 : card_dimension(line.substr(0, first));
    if (dimension == 0) {
      out << line << '\n';
      continue;
    }
    const std::size_t second = line.find(',', first + 1);
    const std::size_t third = line.find(',', second + 1);
    const int tag = std::stoi(line.substr(second + 1, third - second - 1));
    // Only the third field changes; the text on both sides, commas included, is copied as it was.
    // The first pass has entered every pair looked up here.
    out << line.substr(0, second + 1) << property_of[{dimension, tag}] << line.substr(third)
        << '\n';
  }
  std::ofstream file(path, std::ios::trunc);
  file << out.str();
  // Flushing first brings out errors of buffered writes, such as a full disk, while they can still
  // be reported.
  file.flush();
  if (!file) fail(path, std::strerror(errno));
}

}  // namespace ostrel_mesh

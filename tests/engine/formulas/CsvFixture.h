#pragma once
// Reads the formula fixtures (tests/data/formulas): the CSV files that
// LibreOffice wrote (the header line is skipped, quoted fields keep their
// commas and doubled quotes) and plain lists of lines.

#include <fstream>
#include <string>
#include <vector>

namespace dzvtest {

// The non-empty lines of a fixture.
inline std::vector<std::string> ReadFixtureLines(const std::string& name) {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/formulas/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::vector<std::vector<std::string>> ReadFixtureCsv(const std::string& name) {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/formulas/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else if (c != '\r') {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace dzvtest

/*
 * Turns the decoded fields of the fault text into a FaultSet, writes sets back out as text, and
 * keeps the per-path table that request handlers consult. ParsePathFaults takes the path out first
 * and then lets FromFields check every other key against its allowed range; the first unknown key
 * or bad value refuses the whole set. FaultTable keeps one Entry per path with a request counter
 * and a body counter, and Match falls back to the "*" entry when a path has none. Set, Clear and
 * Reset each raise generation_ so a stall without stall_ms can notice the change, and every table
 * call runs under the one mutex.
 */
#include "tools/package-server/fault_table.h"

#include <cctype>

#include "tools/package-server/peer_http.h"

namespace Peers {
namespace {

// An empty value counts as true, so "no_length=" sets the flag; any spelling besides these five is
// refused.
std::optional<bool> ReadFlag(const std::string& value) {
  if (value == "1" || value == "true" || value.empty()) return true;
  if (value == "0" || value == "false") return false;
  return std::nullopt;
}

// One of the three named modes, or a literal 32-character hexadecimal digest in either case; "abc"
// is refused because it is neither a mode nor 32 characters long.
bool IsDigestFault(const std::string& value) {
  if (value == "wrong" || value == "upper" || value == "none") return true;
  if (value.size() != 32) return false;
  for (const char c : value) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::optional<FaultSet> FaultSet::FromFields(const std::vector<std::pair<std::string, std::string>>& fields,
                                               std::string* error) {
  FaultSet set;
  for (const auto& field : fields) {
    // Named references, not a structured binding: clang before 16 cannot capture bindings in a lambda.
    const std::string& key = field.first;
    const std::string& value = field.second;
    // Parsed for every key, numeric or not; only requireNumber reads it, and its error names both
    // key and raw text, e.g. "bad value for status: 700".
    const std::optional<uint64_t> number = ParseUnsigned(value);
    auto requireNumber = [&](uint64_t low, uint64_t high) {
      if (number && *number >= low && *number <= high) return true;
      *error = "bad value for " + key + ": " + value;
      return false;
    };
    // ParsePathFaults reads the path on its own; every other key has to be a known fault or the
    // whole set is refused.
    if (key == "path") continue;  // the control endpoint's selector, not a fault
    if (key == "status") {
      if (!requireNumber(100, 599)) return std::nullopt;
      // The 100 to 599 check above keeps the value within int, so the cast keeps it unchanged.
      set.status = static_cast<int>(*number);
    } else if (key == "fail_first") {
      if (!requireNumber(0, 1000000)) return std::nullopt;
      set.failFirst = static_cast<int>(*number);
    } else if (key == "fail_status") {
      if (!requireNumber(100, 599)) return std::nullopt;
      set.failStatus = static_cast<int>(*number);
    } else if (key == "drop_after") {
      // With UINT64_MAX as the bound, the only requirement is that the value parses as an unsigned
      // number.
      if (!requireNumber(0, UINT64_MAX)) return std::nullopt;
      set.dropAfter = *number;
    } else if (key == "drop_count") {
      // A lower bound of 1 refuses 0 here, as it does for short_answer, early_range and rate.
      if (!requireNumber(1, UINT64_MAX)) return std::nullopt;
      set.dropCount = *number;
    } else if (key == "short_answer") {
      if (!requireNumber(1, UINT64_MAX)) return std::nullopt;
      set.shortAnswer = *number;
    } else if (key == "early_range") {
      if (!requireNumber(1, UINT64_MAX)) return std::nullopt;
      set.earlyRange = *number;
    } else if (key == "head_length") {
      if (!requireNumber(0, UINT64_MAX)) return std::nullopt;
      set.headLength = *number;
    } else if (key == "stall_after") {
      if (!requireNumber(0, UINT64_MAX)) return std::nullopt;
      set.stallAfter = *number;
    } else if (key == "stall_ms") {
      // Capped at one day: 24 × 3600 × 1000 = 86,400,000 milliseconds.
      if (!requireNumber(0, 24ull * 3600 * 1000)) return std::nullopt;
      set.stallMs = *number;
    } else if (key == "rate") {
      if (!requireNumber(1, UINT64_MAX)) return std::nullopt;
      set.rate = *number;
    } else if (key == "redirects") {
      if (!requireNumber(0, 100)) return std::nullopt;
      set.redirects = static_cast<int>(*number);
    } else if (key == "no_length" || key == "ignore_range") {
      const std::optional<bool> flag = ReadFlag(value);
      // The comma expression stores the message and then returns nullopt.
      if (!flag) return *error = "bad value for " + key + ": " + value, std::nullopt;
      (key == "no_length" ? set.noLength : set.ignoreRange) = *flag;
    } else if (key == "digest") {
      if (!IsDigestFault(value)) return *error = "bad value for digest: " + value, std::nullopt;
      set.digest = value;
    } else {
      *error = "unknown fault: " + key;
      return std::nullopt;
    }
  }
  return set;
}

// Keys come out in a fixed order, joined by "&", and unset ones are skipped; fail_status only
// appears together with a fail_first above 0. For example status 404 with two redirects gives
// "status=404&redirects=2".
std::string FaultSet::Describe() const {
  std::string text;
  auto add = [&](const std::string& key, const std::string& value) {
    text += (text.empty() ? "" : "&") + key + "=" + value;
  };
  if (status) add("status", std::to_string(*status));
  if (failFirst > 0) {
    add("fail_first", std::to_string(failFirst));
    add("fail_status", std::to_string(failStatus));
  }
  if (dropAfter) add("drop_after", std::to_string(*dropAfter));
  if (dropCount) add("drop_count", std::to_string(*dropCount));
  if (stallAfter) add("stall_after", std::to_string(*stallAfter));
  if (stallMs) add("stall_ms", std::to_string(*stallMs));
  if (rate) add("rate", std::to_string(*rate));
  if (redirects > 0) add("redirects", std::to_string(redirects));
  if (noLength) add("no_length", "1");
  if (!digest.empty()) add("digest", digest);
  if (ignoreRange) add("ignore_range", "1");
  if (shortAnswer) add("short_answer", std::to_string(*shortAnswer));
  if (earlyRange) add("early_range", std::to_string(*earlyRange));
  if (headLength) add("head_length", std::to_string(*headLength));
  return text;
}

std::optional<PathFaults> ParsePathFaults(const std::vector<std::pair<std::string, std::string>>& fields,
                                          std::string* error) {
  PathFaults parsed;
  for (const auto& [key, value] : fields) {
    if (key == "path") parsed.path = value;
  }
  // A path is required; without one no faults are parsed at all.
  if (parsed.path.empty()) return *error = "path is missing", std::nullopt;
  std::optional<FaultSet> set = FaultSet::FromFields(fields, error);
  if (!set) return std::nullopt;
  parsed.set = std::move(*set);
  // path is the only key that is not a fault, so one field means the text held only the path, e.g.
  // "path=/a.bin" alone clears the faults of /a.bin.
  parsed.clears = fields.size() == 1;
  return parsed;
}

void FaultTable::Set(const std::string& path, FaultSet set) {
  std::lock_guard lock(mutex_);
  // Replacing a path's set also zeroes its counters, so fail_first and drop_count start counting
  // afresh.
  entries_[path] = Entry{std::move(set), 0};
  ++generation_;
}

void FaultTable::Clear(const std::string& path) {
  std::lock_guard lock(mutex_);
  entries_.erase(path);
  ++generation_;
}

void FaultTable::Reset() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  ++generation_;
}

// The exact path wins over "*"; with neither, the answer has an empty set and an empty entry but
// still carries the current generation.
AppliedFaults FaultTable::Match(const std::string& path) {
  std::lock_guard lock(mutex_);
  AppliedFaults applied;
  applied.generation = generation_;
  auto found = entries_.find(path);
  if (found == entries_.end()) found = entries_.find("*");
  if (found == entries_.end()) return applied;
  Entry& entry = found->second;
  applied.entry = found->first;
  applied.set = entry.set;
  // Compared before the increment: with fail_first=2 requests 0 and 1 fail and the third goes
  // through.
  applied.failThisRequest = entry.requestsSeen < entry.set.failFirst;
  ++entry.requestsSeen;
  return applied;
}

uint64_t FaultTable::CountBodyAnswer(const std::string& entry) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(entry);
  // The post-increment returns the count before this answer (0 for the first, 1 for the second);
  // an entry removed since Match gives 0.
  return found == entries_.end() ? 0 : found->second.bodiesSeen++;
}

uint64_t FaultTable::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::string FaultTable::Render() const {
  std::lock_guard lock(mutex_);
  std::string text;
  // std::map order, so "*" is listed before paths starting with "/".
  for (const auto& [path, entry] : entries_) text += path + " " + entry.set.Describe() + "\n";
  return text;
}

}  // namespace Peers

#pragma once
// An input for the analysis service whose pieces are given: it yields them
// one by one, then ends, or fails as an unreadable input with the cause given.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "service/analysis_service.h"

namespace zv::testing {

class piece_input final : public input_source {
 public:
  // `failure`: the cause of the read error after the last piece; none when empty.
  piece_input(std::vector<std::string> pieces, std::string failure = {})
      : pieces_(std::move(pieces)), failure_(std::move(failure)) {}
  result<bool> next(std::string& raw, bool& cut) override {
    cut = false;
    if (next_ < pieces_.size()) {
      raw = pieces_[next_++];
      return true;
    }
    if (failure_.empty()) return false;
    error e{error_kind::input_unreadable};
    e.cause = failure_;
    return e;
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::string failure_;
};

}  // namespace zv::testing

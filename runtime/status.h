// The result of work that can fail: success, or a failure with
//
//   reason  what failed, in words, naming it ("/tmp/out.pdf: No space left
//           on device"); for a developer's eyes where the failure is posted
//           (what SQLite or the system said)
//   err     the errno of the system call that failed; 0 when none did (a
//           command that exited badly, a font that is missing, a file that
//           holds what it should not)
//   code    for the file services, the error code the failure posts
//           (runtime/errors.h), so that "not there" (2, 33, 35), "damaged"
//           (36, 46, 47), "in use" (32) and "the disk failed" (39, 90) stay
//           distinct up to the place that decides whether to post the code or
//           end the program with it; 0 for work that posts no file error (a
//           printout sent, a PDF laid out, an export written)
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace cz {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success

  // A failure with its reason. REQUIRES: reason is not empty.
  static Status failure(std::string reason, int err = 0) {
    return Status(0, err, std::move(reason));
  }
  // A failed system call: "WHAT: <strerror(err)>", with err kept.
  static Status from_errno(int err, std::string_view what);
  // A failure of the file services that posts `code`. REQUIRES: code != 0.
  static Status posting(int code, std::string reason = {}) {
    return Status(code, 0, std::move(reason));
  }

  bool ok() const { return code_ == 0 && reason_.empty(); }
  // The failed call's errno, 0 on success and when no call failed.
  int err() const { return err_; }
  // The error code to post, 0 on success and for work that posts none.
  int code() const { return code_; }
  // Empty on success.
  const std::string& reason() const { return reason_; }

 private:
  Status(int code, int err, std::string reason)
      : code_(code), err_(err), reason_(std::move(reason)) {}
  int code_ = 0;
  int err_ = 0;
  std::string reason_;
};

}  // namespace cz

// The result of work that posts no file error (runtime/errors.h): a printout
// sent, a PDF laid out, an export written, a directory taken. Success, or a
// failure with the errno of the system call that failed (0 when none did: a
// command that exited badly, a font that is missing) and the reason in
// words, which names what failed ("/tmp/out.pdf: No space left on device").
// The file services keep their own status with the posted code
// (runtime/files/store_sqlite.h); this one is for everything else.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace cz {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success

  // A failure with its reason. REQUIRES: reason is not empty.
  static Status failure(std::string reason, int err = 0) { return Status(err, std::move(reason)); }
  // A failed system call: "WHAT: <strerror(err)>", with err kept.
  static Status from_errno(int err, std::string_view what);

  bool ok() const { return reason_.empty(); }
  // The failed call's errno, 0 on success and when no call failed.
  int err() const { return err_; }
  // Empty on success.
  const std::string& reason() const { return reason_; }

 private:
  Status(int err, std::string reason) : err_(err), reason_(std::move(reason)) {}
  int err_ = 0;
  std::string reason_;
};

}  // namespace cz

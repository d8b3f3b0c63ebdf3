// The one result type below the faces: success or a system error code, and
// nothing more expensive than the code itself.

#include "platform/status.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace orvanel {
namespace {

// Carried by value through every layer of a commit: it must cost what an
// integer costs.
static_assert(std::is_trivially_copyable<Status>::value, "a Status is copied as bytes");
static_assert(sizeof(Status) == sizeof(unsigned long), "a Status is its code");
static_assert(Status().ok(), "usable in constant expressions");

TEST(StatusTest, SuccessIsCodeZeroWhicheverWayItIsMade) {
  EXPECT_TRUE(Status().ok());
  EXPECT_TRUE(Status::FromCode(0).ok());
  EXPECT_EQ(0u, Status().code());
  EXPECT_EQ(Status(), Status::FromCode(0));
}

TEST(StatusTest, EveryNamedCodeIsAFailureThatKeepsItsNumber) {
  const unsigned long named[] = {
      system_error::kFileNotFound,     system_error::kPathNotFound,
      system_error::kTooManyOpenFiles, system_error::kAccessDenied,
      system_error::kNotEnoughMemory,  system_error::kInvalidData,
      system_error::kNotSameDevice,    system_error::kGenFailure,
      system_error::kSharingViolation, system_error::kInvalidParameter,
      system_error::kDiskFull,         system_error::kDirNotEmpty,
      system_error::kBadPathname,      system_error::kAlreadyExists,
      system_error::kBadExeFormat,     system_error::kFileTooLarge,
      system_error::kDirectory,        system_error::kCanNotComplete,
      system_error::kIoDevice,
  };
  for (unsigned long code : named) {
    Status s = Status::FromCode(code);
    EXPECT_FALSE(s.ok()) << code;
    EXPECT_EQ(code, s.code());
  }
}

TEST(StatusTest, ACodeWithoutANameIsPassedOnAsTheSystemGaveIt) {
  // ERROR_CANCELLED: the win32 half hands on whatever the system says.
  Status s = Status::FromCode(1223);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(1223u, s.code());
}

TEST(StatusTest, StatusesAreEqualExactlyWhenTheirCodesAre) {
  EXPECT_EQ(Status::FromCode(system_error::kDiskFull), Status::FromCode(112));
  EXPECT_NE(Status::FromCode(system_error::kDiskFull), Status::FromCode(system_error::kIoDevice));
  EXPECT_NE(Status(), Status::FromCode(system_error::kAccessDenied));
}

}  // namespace
}  // namespace orvanel

/*
 * Checks that a Result holds either a value or a failure, and that the state is kept apart from
 * the content: a null pointer or empty string is a valid value, and a failure without text is
 * still an error. It also covers the void form, pointer conversion and move-only values.
 */
#include "engine/core/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sg {
namespace {

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

TEST(Result, HoldsAValueOrOneMessage) {
  Result<std::string> value = std::string("text");
  ASSERT_FALSE(value.HasError());
  EXPECT_EQ(value.Get(), "text");
  EXPECT_TRUE(value.GetError().empty());
  // Comes last because getting the value from a moved result may leave it empty.
  EXPECT_EQ(std::move(value).Get(), "text");

  const Result<std::string> failed = Failure{"scenes/A.json: malformed JSON"};
  EXPECT_TRUE(failed.HasError());
  EXPECT_FALSE(failed.IsValid());
  EXPECT_EQ(failed.GetError(), "scenes/A.json: malformed JSON");

  const Result<std::string> silent = Failure{};
  EXPECT_TRUE(silent.HasError()) << "a failure without a message is still a failure";

  // A value that reads as false or empty is still a value.
  const Result<int*> null = static_cast<int*>(nullptr);
  EXPECT_TRUE(null.IsValid());
  const Result<std::string> empty = std::string();
  EXPECT_TRUE(empty.IsValid());
}

TEST(Result, VoidFormAndConversionsKeepTheOutcome) {
  const Result<void> ok;
  EXPECT_FALSE(ok.HasError());
  const Result<void> failed = Failure{"broken"};
  EXPECT_TRUE(failed.HasError());
  EXPECT_EQ(failed.GetError(), "broken");

  Derived d;
  const Result<Derived*> found = &d;
  const Result<Base*> asBase = found;
  ASSERT_TRUE(asBase.IsValid());
  EXPECT_EQ(asBase.Get(), &d);
  // Converting a failed result to the base pointer type carries the message over instead of
  // producing a null value.
  const Result<Base*> missing = Result<Derived*>(Failure{"no such object"});
  EXPECT_EQ(missing.GetError(), "no such object");

  // Move-only values come out by moving the result.
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  const std::unique_ptr<int> taken = std::move(owned).Get();
  EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace sg

/*
 * Pins the id derived from a host name: known names give fixed texts, and the call without an
 * argument equals passing hostName().
 */
#include "services/machine_id.h"

#include <gtest/gtest.h>

#include "common/paths.h"

namespace kelvor::services {
namespace {

TEST(MachineIdTest, KnownValues) {
  EXPECT_EQ(machineId("myhost"), "h7tqffQTRGFW9wmRyGbXXg");
  EXPECT_EQ(machineId(""), "ad6MblPnOtCcLvJoWxQF7Q");
}

TEST(MachineIdTest, ThisComputerUsesItsHostName) {
  std::string id = machineId();
  EXPECT_EQ(id, machineId(hostName()));
  ASSERT_EQ(id.size(), 22u);
  // isalnum is undefined for negative values, hence the cast.
  for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << id;
}

TEST(MachineIdTest, DifferentHostsDiffer) { EXPECT_NE(machineId("a"), machineId("b")); }

}  // namespace
}  // namespace kelvor::services

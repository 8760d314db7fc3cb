/*
 * Tests the supported-interface lookup and its partner rows: a lookup of six values returns the
 * matching table row or nothing, and each row flagged hasPartner pairs with another row that
 * shares its role and collection.
 */
#include "transport/supported_interfaces.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(SupportedInterfaces, MatchNeedsEveryFieldIncludingUsage) {
  EXPECT_EQ(FindSupportedInterface(0x320F, 0x5000, 1, 4, 0xFF1C, 0x92), 0u);
  EXPECT_EQ(FindSupportedInterface(0x320F, 0x2261, 1, 3, 0x000C, 0x01), 7u);
  EXPECT_EQ(FindSupportedInterface(0x0C76, 0x1630, 3, 0, 0x000C, 0x01), 10u);
  // Another collection of a supported device, or the right numbers with
  // another usage, is not accepted.
  EXPECT_FALSE(FindSupportedInterface(0x320F, 0x5000, 1, 1, 0x0001, 0x06));
  // Same values as row 0 except the last two, so the usage alone decides.
  EXPECT_FALSE(FindSupportedInterface(0x320F, 0x5000, 1, 4, 0x000C, 0x01));
  // Only the third value differs from row 0, and no row is found.
  EXPECT_FALSE(FindSupportedInterface(0x320F, 0x5000, 0, 4, 0xFF1C, 0x92));
}

TEST(SupportedInterfaces, PartnersAreMutualAndKeepTheirRole) {
  for (size_t row = 0; row < kSupportedInterfaceCount; ++row) {
    SCOPED_TRACE(row);
    const SupportedInterface& entry = kSupportedInterfaceTable[row];
    auto partner = MutualPartnerRow(row);
    // A partner exists exactly where the table sets hasPartner.
    ASSERT_EQ(partner.has_value(), entry.hasPartner);
    if (!partner) continue;
    const SupportedInterface& other = kSupportedInterfaceTable[*partner];
    EXPECT_EQ(other.role, entry.role);
    EXPECT_EQ(other.collection, entry.collection);
    // Partners share role and collection but always differ in product id.
    EXPECT_NE(other.productId, entry.productId);
  }
  EXPECT_EQ(MutualPartnerRow(0), 2u);
  EXPECT_EQ(MutualPartnerRow(5), 7u);
  EXPECT_FALSE(MutualPartnerRow(99));
}

}  // namespace
}  // namespace halvorn

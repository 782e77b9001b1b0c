// The record store: records keep their place and value however they were
// made room for (blocks of their own, or one piece made ahead for a big table).
#include "structure/record_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pagelore {
namespace {

struct TRecord {
  int64_t A = 0;
  int32_t B = 0;
  bool C = false;
};

TEST(RecordStore, RecordsStayPutAcrossEveryWayOfMakingRoom) {
  // No room ahead; less than a piece's worth ahead (ignored); a piece ahead
  // that the records fill past; a piece ahead asked for twice.
  const std::vector<std::vector<size_t>> plans = {{}, {1000}, {200000}, {200000, 400000}};
  for (const std::vector<size_t>& plan : plans) {
    TRecordStore<TRecord> store;
    for (size_t n : plan) store.Reserve(n);
    std::vector<TRecord*> made;
    for (size_t i = 0; i < 250000; ++i) {
      TRecord* r = store.Add();
      ASSERT_EQ(r->A, 0);  // each record starts out value-initialised
      ASSERT_EQ(r->B, 0);
      r->A = static_cast<int64_t>(i) * 3;
      r->B = static_cast<int32_t>(i);
      made.push_back(r);
    }
    ASSERT_EQ(store.size(), made.size());
    for (size_t i = 0; i < made.size(); i += 997) {
      EXPECT_EQ(store[i], made[i]);
      EXPECT_EQ(store[i]->A, static_cast<int64_t>(i) * 3);
    }
    store.Truncate(100);
    EXPECT_EQ(store.Add(), made[100]);
    EXPECT_EQ(made[100]->B, 0);
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    store.Reserve(200000);  // an emptied store takes room ahead again
    EXPECT_EQ(store.Add()->A, 0);
  }
}

}  // namespace
}  // namespace pagelore

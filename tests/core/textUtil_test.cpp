#include <gtest/gtest.h>

#include "core/textUtil.h"

TEST(Tokens, TableOfCases) {
    EXPECT_EQ(token(0, "a,b", ','), "");
    EXPECT_EQ(token(3, "a,b", ','), "");
    EXPECT_EQ(token(2, ",a,,b,", ','), "b");
    EXPECT_EQ(tokenCount(",a,,b,", ','), 2);
    EXPECT_EQ(tokenCount("", ','), 0);
    EXPECT_EQ(tokenCount(",,,", ','), 0);
    EXPECT_EQ(indexInList("on", "y,true,igen,yes,1,t,i,on", ','), 8);
    for (const char* w : {"On", "TRUE", " yes", ""}) EXPECT_EQ(indexInList(w, "y,true,igen,yes,1,t,i,on", ','), 0) << w;
}

TEST(ParseFloat, ReadsTheLeadingNumber) {
    EXPECT_FLOAT_EQ(parseFloat("2.5xyz"), 2.5f);
    EXPECT_FLOAT_EQ(parseFloat("abc"), 0.0f);
    EXPECT_FLOAT_EQ(parseFloat(""), 0.0f);
    EXPECT_FLOAT_EQ(parseFloat("  -1e2"), -100.0f);
}

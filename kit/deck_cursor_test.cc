// The columns fields take, checked against the calculator's own field rules
// by hand: commas end a number and are taken with it, a carriage return ends
// every field of its line, blanks and tabs count as columns.
#include "kit/deck_cursor.h"

#include "gtest/gtest.h"

namespace kit {
namespace {

TEST(DeckCursor, NumbersStopAtCommasAndLineEnds) {
  DeckCursor c("1.5,2.5   7\r\n");
  ASSERT_TRUE(c.begin_record());
  const FieldColumns a = c.take_number(10);
  EXPECT_EQ(a.first_column, 1);
  EXPECT_EQ(a.last_column, 4);
  EXPECT_EQ(a.taken, "1.5,");
  EXPECT_TRUE(a.ended_by_comma);
  EXPECT_EQ(a.number_text(), "1.5");
  // The second field starts right after the comma and takes its ten columns.
  const FieldColumns b = c.take_number(10);
  EXPECT_EQ(b.first_column, 5);
  EXPECT_EQ(b.last_column, 11);  // cut by the carriage return after "7"
  EXPECT_EQ(b.number_text(), "2.57");
  // Past the line end the next field stands where the layout puts it.
  const FieldColumns d = c.take_number(10);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d.first_column, 15);
  c.end_record();
  EXPECT_FALSE(c.begin_record());
  EXPECT_EQ(c.line(), 1);
}

TEST(DeckCursor, CarriageReturnInsideALineEndsEveryLaterField) {
  DeckCursor c("12\r34\nAB\tC");
  ASSERT_TRUE(c.begin_record());
  EXPECT_EQ(c.take_number(4).taken, "12");
  EXPECT_TRUE(c.take_number(4).empty());
  EXPECT_EQ(c.rest_of_line(1), "12");
  c.end_record();
  EXPECT_EQ(c.records_left(), 1);  // the last line has no line feed
  ASSERT_TRUE(c.begin_record());
  EXPECT_EQ(c.line(), 2);
  const FieldColumns t = c.take_text(10);
  EXPECT_EQ(t.taken, "AB\tC");
  EXPECT_EQ(t.last_column, 4);
  c.end_record();
  EXPECT_EQ(c.records_left(), 0);
  EXPECT_FALSE(c.begin_record());
}

TEST(DeckCursor, EmptyLinesAreRecords) {
  DeckCursor c("\n\n");
  EXPECT_EQ(c.records_left(), 2);
  ASSERT_TRUE(c.begin_record());
  EXPECT_TRUE(c.take_text(60).empty());
  c.end_record();
  ASSERT_TRUE(c.begin_record());
  c.end_record();
  EXPECT_FALSE(c.begin_record());
  EXPECT_EQ(c.line(), 2);
}

}  // namespace
}  // namespace kit

// Whether a date takes the year of the run, the short way of four digits
// against the conversion's own rule, over every year field of a set of
// characters and days and months that do and do not read.

#include "popr-check/date_text.h"

#include <string>

#include <gtest/gtest.h>

#include "calendar/pictures.h"

namespace popr::check {
namespace {

TEST(TakesTheRunYear, AsTheConversionTakesIt) {
  const std::string characters = "0129 x+-$";
  const char* const days[] = {"01.04.", "31.12.", "00.04.", "01.00.", " 1. 4.", "x1.04."};
  for (const char* dayAndMonth : days) {
    for (char a : characters) {
      for (char b : characters) {
        for (char c : characters) {
          for (char d : characters) {
            String text(std::string(dayAndMonth) + a + b + c + d);
            SCOPED_TRACE(std::string(text.View()));
            PictureField year = ReadPictureField(DatePicture, DatePicture.year, text);
            bool takes = TakesDefaultYear(ReadPictureField(DatePicture, DatePicture.day, text).value,
                                          ReadPictureField(DatePicture, DatePicture.monthOrMinutes, text).value,
                                          year.value);
            std::string field;
            ASSERT_EQ(TakesTheRunYear(text, field), takes);
            if (takes) {
              ASSERT_EQ(field, year.text);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace popr::check

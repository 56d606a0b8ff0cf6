#include "res/generator/dialog_layouts.h"

DialogLayout DialogLayoutFor(const std::string& stem) {
  DialogLayout d;
  // One-field boxes: the field's click area is (18, 42)-(248, 72), its text
  // starts at (26, 50); the OK button sits at (83, height - 45).
  if (stem == "NEWBOX_BOARD" || stem == "NEWBOX_CASE" || stem == "NEWBOX_PROBLEM" ||
      stem == "RENBOX_GEN") {
    d.fields = {{18, 42, 230, 30}};
  } else if (stem == "NEWBOX_ID") {
    d.labels = {{30, 60, "设置你在协作中显示的昵称：", 13}};
    d.fields = {{29, 119, 182, 32}};
  } else if (stem == "NEWBOX_RESIZE") {
    // Width text at (62, 56), height text at (146, 56); the program writes
    // the current size at (34, 96).
    d.labels = {{36, 54, "宽", 14}, {120, 54, "高", 14}};
    d.fields = {{56, 48, 58, 28}, {140, 48, 58, 28}};
  } else if (stem == "NEWBOX_PWDSET") {
    d.labels = {{14, 49, "密码", 13}, {14, 97, "重复", 13}};
    d.fields = {{58, 42, 232, 28}, {58, 90, 232, 28}};
  } else if (stem == "NEWBOX_PWDRESET") {
    d.labels = {{10, 49, "原密码", 13}, {10, 97, "新密码", 13}, {10, 145, "重复", 13}};
    d.fields = {{58, 42, 232, 28}, {58, 90, 232, 28}, {58, 138, 232, 28}};
  } else if (stem == "NEWBOX_LOCK") {
    d.stripHeight = 0;
    d.icon = "lock";
  } else if (stem == "NEWBOX_SENTRY") {
    // Fields: name (107, 66), year (49, 230), month (143, 230), day
    // (219, 230), days before (401, 154), days after (517, 154); mode marks
    // at (28, 115) and (28, 188); the window preview at (368, 210).
    d.labels = {{40, 65, "名称", 14},
                {104, 118, "使用当前日期", 14},
                {95, 152, "年", 14},
                {172, 152, "月", 14},
                {248, 152, "日", 14},
                {104, 191, "指定日期", 14},
                {95, 229, "年", 14},
                {172, 229, "月", 14},
                {248, 229, "日", 14},
                {368, 110, "探测范围", 14},
                {340, 153, "提前", 14},
                {437, 153, "天", 14},
                {456, 153, "延后", 14},
                {553, 153, "天", 14}};
    d.fields = {{99, 58, 232, 30}, {35, 216, 57, 30}, {131, 218, 38, 30},
                {207, 218, 38, 30}, {393, 146, 38, 30}, {509, 146, 38, 30}};
  } else if (stem == "START_NICK") {
    // Text at (36, 127), OK button at (230, 118), close at (317, 1).
    d.labels = {{30, 60, "加入协作前，请输入你的昵称：", 14}};
    d.fields = {{28, 118, 194, 32}};
  }
  return d;
}

// The fixed texts the progress window shows (GBK at run time). The two that
// carry a version are formatted where the version exchange decides.
#pragma once

constexpr const char* kStatusConnecting = "正在连接更新服务器……";
constexpr const char* kStatusNetworkError = "网络错误, 请稍后再试。";
constexpr const char* kStatusUpdateError = "更新错误，请重试。";
constexpr const char* kStatusUpdateDone = "更新已经完成！";

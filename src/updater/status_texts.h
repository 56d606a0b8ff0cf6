// The fixed texts the progress window shows (GBK at run time). The two that
// carry a version are formatted where the version exchange decides. A text
// asks the user to try again only where another attempt can go otherwise.
#pragma once

constexpr const char* kStatusConnecting = "正在连接更新服务器……";
constexpr const char* kStatusNetworkError = "网络错误, 请稍后再试。";
constexpr const char* kStatusUpdateError = "更新错误，请重试。";
constexpr const char* kStatusUpdateDone = "更新已经完成！";

// Why a download was refused.
constexpr const char* kStatusNoPackage = "服务器上没有这个版本的更新包。";
constexpr const char* kStatusImpossibleSize = "服务器给出的更新包大小不可能，没有下载。";
constexpr const char* kStatusStalled = "下载停滞，请稍后再试。";
constexpr const char* kStatusCut = "下载中途连接断开，请重试。";
constexpr const char* kStatusNoSignature = "服务器上没有更新包的签名，没有安装。";
constexpr const char* kStatusSignatureSize = "服务器给出的签名大小不对，没有安装。";
constexpr const char* kStatusBadSignature = "更新包的签名无效或不是发布者的，没有安装。";
constexpr const char* kStatusTruncated = "更新包不完整，没有安装。";
constexpr const char* kStatusDamaged = "更新包已损坏，没有安装。";
// The program folder cannot take the install (the console says why).
constexpr const char* kStatusFolderRefuses = "程序文件夹不能安装更新，没有下载。";

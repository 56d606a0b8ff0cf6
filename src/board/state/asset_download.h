// The start-up download of the program's assets from the asset store, a
// host given by the setting TESSALY_ASSET_HOST (empty by default: nothing
// is downloaded). A downloaded file is only stored; nothing here runs it.
#pragma once

#include <cstdint>
#include <string>

enum AssetDownloadResult : int32_t {
  kAssetPresent = 1,       // the local file exists already: nothing fetched
  kAssetDownloaded = 0,
  kAssetNoSession = -1,    // no asset host set
  kAssetNotFetched = -2,   // no answer, not 2xx, incomplete, of no declared length, stalled or too long
  kAssetTempFailed = -3,   // the file beside the target could not be written
  kAssetPlaceFailed = -5,  // it could not be renamed into place
};

// Downloads url into localPath unless that exists: the whole 2xx body, of
// a length the answer declared (Content-Length, chunks), is written beside
// the target and renamed into place, so a failed, stalled or partial
// transfer leaves no file and is tried again at the next start.
AssetDownloadResult DownloadUrlToFile(const std::string& localPath, const std::string& url);

// "http://host:port" of the asset store, or "" when no host is set.
std::string AssetStoreBase();

// Fetches the four assets that are missing from g_programDir/assets, one
// after the other; does nothing without an asset host. Run on its own
// thread once per start.
void AssetRefreshThread();

// Pictures kept in the workspace, read, written and opened through the
// store: a picture a peer sent, or a scaled copy made for a card, may still
// lie in the writer's queue (store_writer.h), and a card that shows it must
// find it there rather than wait for the disk in the middle of a frame.
#pragma once

#include <string>
#include <string_view>

#include "platform/codec.h"
#include "platform/image.h"

// getimage for a store file: decodes the bytes the store holds for path,
// queued or on the disk. kImageOk, kImageIoError (no such file, or too
// long) or kImageFormatError.
int ReadStoreImage(IMAGE* img, std::string_view path);

// Writes img as a JPEG at path, a file that does not exist yet, in its turn
// among the queued writes (readers through the store see it at once).
// kImageOk; kImageFormatError when it could not be encoded; kImageIoError
// when the name is taken or the file cannot be made.
int CreateStoreJpeg(const IMAGE& img, std::string_view path, int quality = 90);

// Opens the picture at path with the desktop's viewer (opener.h), which
// reads the file itself: a picture still queued for the disk opens once
// its write has landed (on the writer's thread), with no wait here.
void OpenStorePicture(std::string_view path);

// Whether a picture file was cut short: empty, or a JPEG or PNG that does
// not end as one does (a power cut can leave a name whose data never
// reached the disk). Only its first and last bytes are read. False for a
// whole picture, for anything not in those formats, and for a file that
// cannot be read: those are left as they are.
bool StorePictureIsCut(std::string_view path);

// A whole JPEG of what a cut picture still shows (a cut JPEG decodes down to
// where its data ends, the rest grey), into *jpeg. False when nothing of it
// decodes.
bool WholeJpegOfCutPicture(std::string_view path, std::string* jpeg);

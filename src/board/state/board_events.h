// The change events the card and board views queue for the peers. Each
// function builds nothing while no peer is connected; a case event carries
// the case's own key and its real frame.
#pragma once

#include <cstdint>

#include "storage/node_ref.h"
#include "storage/object_key.h"

class CCaseView;

// Form and picture changes of a card: TO_NOTE, TO_TITLE ("转 case"),
// TO_PHOTO, TO_MAP ("转图片", value = image slot), ZOOM_IMAGE ("缩放",
// value = direction).
enum class CardFormEvent : uint8_t { kToNote, kToTitle, kToPhoto, kToMap, kZoomImage };
void QueueCardFormEvent(CardFormEvent kind, const CCaseView& view, int32_t value);

// NEW_BOARD ("新建BOX"): where = what CreateBoard returned, key = the board
// key as CreateBoard completed it, value = the slot argument, name = name.
void QueueNewBoardEvent(const char* name, const NodeRef& made, const ObjectKey& key, int32_t slot);

/*
 * Hands the generated image array and its count to the resource registry.
 */
#include "res/skin_images.h"

#include "res/skin_image_data.h"

void RegisterSkinImages() { RegisterImageResources(kSkinImageResources, kSkinImageResourceCount); }

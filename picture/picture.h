// What QRVPicture registers, by family: the class records, each with its own tables in its
// family's source file, and the functions of the "graphics" and "Picture" extensions and
// the global methods, whose tables registration.cpp holds in registration order. Methods
// of the "Picture" extension receive the picture they are called on first. Results that
// are objects carry one reference for the caller.
#ifndef QRV_PICTURE_PICTURE_H
#define QRV_PICTURE_PICTURE_H

#include "framework/host_entries.h"

#include <stdint.h>

// ---- Rotation and mirroring (rotate.cpp) ---------------------------------------------
HostObject pictureRotate90(HostObject p);                 // "Rotate90QRV as picture"
HostObject pictureRotate180(HostObject p);                // "Rotate180QRV as picture"
HostObject pictureRotate270(HostObject p);                // "Rotate270QRV as picture"
HostObject pictureRotate(HostObject p, double angle, uint32_t background);  // "RotateQRV(...)"
HostObject pictureVMirror(HostObject p);                  // "VMirrorQRV as picture"
HostObject pictureHMirror(HostObject p);                  // "HMirrorQRV as picture"

// ---- Clone, bitmap conversion and scaling (scale.cpp) ---------------------------------
HostObject pictureClone(HostObject p);                    // "CloneQRV as picture"
HostObject pictureBitmap(HostObject p);                   // "BitmapQRV as picture"
HostObject pictureScale(HostObject p, int32_t width, int32_t height, HostBool antiAlias);

// ---- Binary picture string (binary_string.cpp) ----------------------------------------
HostObject binaryStringToPicture(HostString data);        // "BinaryStringtoPictureQRV(...)"
HostString pictureToBinaryString(HostObject p);           // "PicturetoBinaryStringQRV(...)"

// ---- Memory-block export (memory_export.cpp) ------------------------------------------
HostBool pictureCopyRGB(HostObject p, HostObject destination, int32_t offset);
HostBool pictureCopyARGB(HostObject p, HostObject destination, int32_t offset, HostBool littleEndian,
                         int32_t alphaValue);
HostBool pictureCopyR(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize);
HostBool pictureCopyG(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize);
HostBool pictureCopyB(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize);

// ---- Tone adjustments (tone.cpp) -------------------------------------------------------
HostObject pictureChangeBrightnessAbsolute3(HostObject p, double r, double g, double b);
HostObject pictureChangeBrightnessLinear3(HostObject p, double r, double g, double b);
HostObject pictureChangeBrightnessAbsolute(HostObject p, double x);
HostObject pictureChangeBrightnessLinear(HostObject p, double x);
HostObject pictureChangeCustom(HostObject p, double a, double b);
HostObject pictureChangeContrast(HostObject p, double x);
HostObject pictureChangeContrast3(HostObject p, double xr, double xg, double xb);
HostObject pictureInvert(HostObject p, int32_t left, int32_t top, int32_t width, int32_t height);
// A new picture of the source's size in which every pixel, at the same position, is
// blue = blue[byte 0], green = green[byte 1], red = red[byte 2], fourth byte 0; nil when
// the source cannot be opened or the new picture cannot be made. Each table has 256
// entries. TransformColorsQRV maps through it too.
HostObject mapPictureChannels(HostObject picture, const uint8_t *red, const uint8_t *green, const uint8_t *blue);

// ---- Compositing (composite.cpp) -------------------------------------------------------
HostObject combinePictures(HostObject red, HostObject blue, HostObject green);
HostObject blendPictures(HostObject source, double sourcePercent, HostObject dest, double destPercent);
HostObject blendPicturesWithMask(HostObject source, HostObject dest, HostObject mask);
HostObject tintPicture(HostObject source, uint32_t greyBase, uint32_t sepiaBase);

// ---- Palettes (palette.cpp) ------------------------------------------------------------
extern ClassDefinition paletteClass;                      // "PaletteQRV"
HostObject newGrayPalette(void);
HostObject newWebPalette(void);
HostObject newRedPalette(void);
HostObject newGreenPalette(void);
HostObject newBluePalette(void);
HostObject newSystemPalette(void);
HostObject newWindowsPalette(void);
HostObject newPalmPalette(void);
HostObject newPalette(int32_t count);

// ---- Colour statistics (statistics.cpp) ------------------------------------------------
int32_t pictureCountColor(HostObject p, uint32_t colour);
void pictureCountColors(HostObject p, HostObject *red, HostObject *blue, HostObject *green, int32_t *count);
HostObject pictureTransformColors(HostObject p, HostObject red, HostObject blue, HostObject green);
extern ClassDefinition minMaxClass;                       // "PictureMinMaxQRV"

// ---- Filter classes (matrix.cpp, sepia.cpp, lut3d.cpp, convolution.cpp) -----------------
extern ClassDefinition matrixClass;                       // "PictureMatrixQRV"
extern ClassDefinition matrix3DClass;                     // "PictureMatrix3DQRV"
extern ClassDefinition sepiaClass;                        // "PictureSepiaQRV"
extern ClassDefinition lut3DClass;                        // "PictureLut3DQRV"
extern ClassDefinition convolutionClass;                  // "PictureConvolutionQRV"

// ---- Screen capture and desktop painting (screen.cpp; DIB helpers in platform/dibutil.cpp)
void graphicsPaintDesktop(HostObject graphics);           // "PaintDesktopQRV"
HostObject screenshotDisplay(int32_t index);
HostObject screenshot(void);
HostObject screenshotRect(int32_t left, int32_t top, int32_t width, int32_t height);
// Hands a packed DIB (or a null handle) to REALBuildPictureFromDIB, which takes the block
// over; without that entry the block is freed here and the answer is nil.
HostObject pictureFromDib(void *dib);

// ---- Platform picture handles (handles.cpp) --------------------------------------------
int32_t pictureDataType(HostObject p);                    // "DataTypeQRV as integer"
int32_t pictureDataHandle(HostObject p);                  // "DataHandleQRV as integer"
int32_t pictureMakeHBITMAP(HostObject p);                 // "MakeHBITMAPQRV as integer"
HostObject pictureEmbededMask(HostObject p, HostBool swap);
void pictureSetEmbededMask(HostObject p, HostBool swap, HostObject mask);
HostObject picturePicHandle(HostObject p);                // "PicHandleQRV as picture"
HostString picturePicHandleData(HostObject p);            // "PicHandleDataQRV as string"
HostObject buildPictureWithPicHandleData(HostString data);
HostObject buildPictureWithGWorldHandle(int32_t handle, HostBool byPassOwnership);

#endif

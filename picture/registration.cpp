// QRVPicture: image operations on the host's pictures.
//
// At load the library registers, in this order: six classes (PictureSepiaQRV,
// PictureConvolutionQRV, PictureLut3DQRV, PaletteQRV, PictureMatrixQRV,
// PictureMatrix3DQRV), extensions of the host's "graphics" and "Picture" classes, twenty
// global methods, and the class PictureMinMaxQRV. Every operation leaves its input
// pictures as they are and answers failure only through its result: nil pictures, the
// empty string, false, 0. What each member does, and its answer to bad input, is written
// beside its function in the family's source file (see picture.h); each class's record
// and tables live there too.
#include "framework/empty.h"
#include "framework/plugin.h"
#include "picture/kernels/dispatch.h"
#include "picture/picture.h"

namespace {

// ---- Extension of "graphics" ----------------------------------------------------------------
MethodEntry graphicsMethods[] = {
    QRV_METHOD(graphicsPaintDesktop, "PaintDesktopQRV"),
};

// ---- Extension of "Picture" -----------------------------------------------------------------
MethodEntry pictureMethods[] = {
    QRV_METHOD(pictureChangeBrightnessAbsolute3, "ChangeBrightnessAbsoluteQRV(r as double, g as double, b as double) as picture"),
    QRV_METHOD(pictureChangeBrightnessLinear3, "ChangeBrightnessLinearQRV(r as double, g as double, b as double) as picture"),
    QRV_METHOD(pictureChangeBrightnessAbsolute, "ChangeBrightnessAbsoluteQRV(x as double) as picture"),
    QRV_METHOD(pictureChangeBrightnessLinear, "ChangeBrightnessLinearQRV(x as double) as picture"),
    QRV_METHOD(pictureChangeCustom, "ChangeCustomQRV(a as double, b as double) as picture"),
    QRV_METHOD(pictureChangeContrast, "ChangeContrastQRV(x as double) as picture"),
    QRV_METHOD(pictureChangeContrast3, "ChangeContrastQRV(xr as double, xg as double, xb as double) as picture"),
    // Pictures carry no palette here: reading gives nil, and assigning keeps nothing.
    QRV_EMPTY_METHOD_SET("PaletteQRV as PaletteQRV"),
    QRV_METHOD(pictureDataType, "DataTypeQRV as integer"),
    QRV_METHOD(pictureDataHandle, "DataHandleQRV as integer"),
    QRV_METHOD(pictureMakeHBITMAP, "MakeHBITMAPQRV as integer"),
    QRV_METHOD(pictureInvert, "InvertQRV(left as integer,top as integer,width as integer,height as integer) as picture"),
    QRV_METHOD(pictureRotate90, "Rotate90QRV as picture"),
    QRV_METHOD(pictureRotate180, "Rotate180QRV as picture"),
    QRV_METHOD(pictureRotate270, "Rotate270QRV as picture"),
    QRV_METHOD(pictureRotate, "RotateQRV(angle as double,background as color) as picture"),
    QRV_METHOD(pictureVMirror, "VMirrorQRV as picture"),
    QRV_METHOD(pictureHMirror, "HMirrorQRV as picture"),
    QRV_METHOD(pictureClone, "CloneQRV as picture"),
    QRV_METHOD(pictureBitmap, "BitmapQRV as picture"),
    QRV_METHOD(pictureScale, "ScaleQRV(width as integer, height as integer, AntiAlias as boolean) as picture"),
    QRV_METHOD_SET(pictureEmbededMask, pictureSetEmbededMask, "EmbededMaskQRV(swap as boolean) as picture"),
    QRV_METHOD(picturePicHandle, "PicHandleQRV as picture"),
    QRV_METHOD(picturePicHandleData, "PicHandleDataQRV as string"),
    QRV_METHOD(pictureCountColor, "CountColorQRV(col as color) as integer"),
    QRV_METHOD(pictureCountColors, "CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, byref green as memoryblock, byref count as integer)"),
    QRV_METHOD(pictureTransformColors, "TransformColorsQRV(red as memoryblock, blue as memoryblock, green as memoryblock) as picture"),
    QRV_METHOD(pictureCopyRGB, "CopyRGBtoMemoryblock(destination as memoryblock, offset as integer) as boolean"),
    QRV_METHOD(pictureCopyARGB, "CopyARGBtoMemoryblock(destination as memoryblock, offset as integer, LittleEndian as boolean, AlphaValue as integer) as boolean"),
    QRV_METHOD(pictureCopyR, "CopyRtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean"),
    QRV_METHOD(pictureCopyG, "CopyGtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean"),
    QRV_METHOD(pictureCopyB, "CopyBtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean"),
};

// ---- Global methods -------------------------------------------------------------------------
MethodEntry globalMethods[] = {
    QRV_METHOD(buildPictureWithPicHandleData, "BuildPictureWithPicHandleDataQRV(data as string) as picture"),
    QRV_METHOD(buildPictureWithGWorldHandle, "BuildPictureWithGWorldHandleQRV(handle as integer, ByPassOwernerShip as boolean) as picture"),
    QRV_METHOD(screenshotDisplay, "ScreenshotDisplayQRV(index as integer) as picture"),
    QRV_METHOD(screenshot, "ScreenshotQRV as picture"),
    QRV_METHOD(screenshotRect, "ScreenshotRectQRV(left as integer, top as integer, width as integer, height as integer) as picture"),
    QRV_METHOD(newGrayPalette, "NewGrayPaletteQRV as PaletteQRV"),
    QRV_METHOD(newWebPalette, "NewWebPaletteQRV as PaletteQRV"),
    QRV_METHOD(newRedPalette, "NewRedPaletteQRV as PaletteQRV"),
    QRV_METHOD(newGreenPalette, "NewGreenPaletteQRV as PaletteQRV"),
    QRV_METHOD(newBluePalette, "NewBluePaletteQRV as PaletteQRV"),
    QRV_METHOD(newSystemPalette, "NewSystemPaletteQRV as PaletteQRV"),
    QRV_METHOD(newWindowsPalette, "NewWindowsPaletteQRV as PaletteQRV"),
    QRV_METHOD(newPalmPalette, "NewPalmPaletteQRV as PaletteQRV"),
    QRV_METHOD(newPalette, "NewPaletteQRV(count as integer) as PaletteQRV"),
    QRV_METHOD(binaryStringToPicture, "BinaryStringtoPictureQRV(data as String) as Picture"),
    QRV_METHOD(pictureToBinaryString, "PicturetoBinaryStringQRV(p as picture) as string"),
    QRV_METHOD(combinePictures, "CombinePicturesQRV(red as picture, blue as picture, green as picture) as picture"),
    QRV_METHOD(blendPictures, "BlendPicturesQRV(source as picture, sourcepercent as double, dest as picture, destpercent as double) as picture"),
    QRV_METHOD(blendPicturesWithMask, "BlendPicturesWithMaskQRV(source as picture, dest as picture, mask as picture) as picture"),
    QRV_METHOD(tintPicture, "TintPictureQRV(source as picture, GreyBase as color, SepiaBase as color) as picture"),
};

ClassDefinition graphicsExtension = {.name = "graphics", QRV_METHODS(graphicsMethods)};
ClassDefinition pictureExtension = {.name = "Picture", QRV_METHODS(pictureMethods)};

}

void qrvRegisterPlugin(void)
{
    cpuLevel();  // the kernels' level, asked here once, on the host's thread
    host::REALenterMovies();
    qrvRegisterClass(&sepiaClass);
    qrvRegisterClass(&convolutionClass);
    qrvRegisterClass(&lut3DClass);
    qrvRegisterClass(&paletteClass);
    qrvRegisterClass(&matrixClass);
    qrvRegisterClass(&matrix3DClass);
    qrvRegisterClassExtension(&graphicsExtension);
    qrvRegisterClassExtension(&pictureExtension);
    qrvRegisterMethods(globalMethods, QRV_COUNT(globalMethods));
    qrvRegisterClass(&minMaxClass);
}

// QRVPicture: image operations on the host's pictures.
//
// At load the library registers, in this order: six classes (PictureSepiaQRV,
// PictureConvolutionQRV, PictureLut3DQRV, PaletteQRV, PictureMatrixQRV,
// PictureMatrix3DQRV), extensions of the host's "graphics" and "Picture" classes, twenty
// global methods, and the class PictureMinMaxQRV. Every operation leaves its input
// pictures as they are and answers failure only through its result: nil pictures, the
// empty string, false, 0. What each member does, and its answer to bad input, is written
// beside its function in the family's source file (see picture.h).
//
// Rows marked "pending" belong to operations not in the library yet; each stays in its
// place, commented out, until its function exists, so that the tables always keep the
// registration order.
#include "framework/plugin.h"
#include "picture/picture.h"

namespace {

// ---- PictureSepiaQRV --------------------------------------------------------------------
PropertyEntry sepiaProperties[] = {
    QRV_PROP_DIRECT("SourcePicture", "Picture", 0),
    QRV_PROP_DIRECT("DestinationPicture", "Picture", 4),
    QRV_PROP_DIRECT("MaxX", "Integer", 16),
    QRV_PROP_DIRECT("MinX", "Integer", 8),
    QRV_PROP_DIRECT("MaxY", "Integer", 20),
    QRV_PROP_DIRECT("MinY", "Integer", 12),
    QRV_PROP_DIRECT("SepiaRed", "Integer", 24),
    QRV_PROP_DIRECT("SepiaGreen", "Integer", 28),
    QRV_PROP_DIRECT("SepiaBlue", "Integer", 32),
    QRV_PROP_ACCESSORS("FactorRed", "Double", sepiaGetFactorRed, sepiaSetFactorRed),
    QRV_PROP_ACCESSORS("FactorBlue", "Double", sepiaGetFactorBlue, sepiaSetFactorBlue),
    QRV_PROP_ACCESSORS("FactorGreen", "Double", sepiaGetFactorGreen, sepiaSetFactorGreen),
};
MethodEntry sepiaMethods[] = {
    QRV_METHOD(sepiaDestructor, "Close"),
    QRV_METHOD(sepiaRun, "Run as boolean"),
};

// ---- PictureConvolutionQRV ----------------------------------------------------------------
PropertyEntry convolutionProperties[] = {
    QRV_PROP_DIRECT("SourcePicture", "Picture", 0),
    QRV_PROP_DIRECT("DestinationPicture", "Picture", 4),
    QRV_PROP_DIRECT("ValueCount", "Integer", 8),
};
MethodEntry convolutionMethods[] = {
    QRV_METHOD(convolutionDestructor, "Close"),
    QRV_METHOD(convolutionRun, "Run(channels as integer) as boolean"),
    QRV_METHOD_SET(convolutionVer, convolutionSetVer, "Ver(index as integer) as double"),
    QRV_METHOD_SET(convolutionHor, convolutionSetHor, "Hor(index as integer) as double"),
};

// ---- PictureLut3DQRV ----------------------------------------------------------------------
PropertyEntry lut3DProperties[] = {
    QRV_PROP_DIRECT("SourcePicture", "Picture", 0),
    QRV_PROP_DIRECT("DestinationPicture", "Picture", 4),
    QRV_PROP_DIRECT("MaxX", "Integer", 16),
    QRV_PROP_DIRECT("MinX", "Integer", 8),
    QRV_PROP_DIRECT("MaxY", "Integer", 20),
    QRV_PROP_DIRECT("MinY", "Integer", 12),
};
MethodEntry lut3DMethods[] = {
    QRV_METHOD(lut3DDestructor, "Close"),
    QRV_METHOD(lut3DRun, "Run as boolean"),
    QRV_METHOD_SET(lut3DTable, lut3DSetTable, "Table(r as integer, g as integer, b as integer, x as integer) as double"),
};

// ---- PaletteQRV ---------------------------------------------------------------------------
PropertyEntry paletteProperties[] = {
    QRV_PROP_DIRECT("Count", "Integer", 0),
};
MethodEntry paletteMethods[] = {
    QRV_METHOD_SET(paletteCol, paletteSetCol, "Col(i as integer) as color"),
    QRV_METHOD(paletteMem, "Mem as Memoryblock"),
    QRV_METHOD(paletteCountColors, "CountColors as integer"),
    QRV_METHOD(paletteDestructor, "Close"),
    QRV_METHOD(paletteNewPicture, "NewPicture(width as integer,height as integer) as picture"),
};

// ---- PictureMatrixQRV ---------------------------------------------------------------------
PropertyEntry matrixProperties[] = {
    QRV_PROP_DIRECT("SourcePicture", "Picture", 0),
    QRV_PROP_DIRECT("DestinationPicture", "Picture", 4),
    QRV_PROP_DIRECT("Displacement", "Integer", 24),
    QRV_PROP_ACCESSORS("ScaleFactor", "Double", matrixGetScaleFactor, matrixSetScaleFactor),
    QRV_PROP_DIRECT("MaxX", "Integer", 16),
    QRV_PROP_DIRECT("MinX", "Integer", 8),
    QRV_PROP_DIRECT("MaxY", "Integer", 20),
    QRV_PROP_DIRECT("MinY", "Integer", 12),
};
MethodEntry matrixMethods[] = {
    QRV_METHOD(matrixDestructor, "Close"),
    QRV_METHOD(matrixRun, "Run as boolean"),
    QRV_METHOD(matrixRunRGB, "RunRGB(red as boolean, green as boolean, blue as boolean) as boolean"),
    QRV_METHOD_SET(matrixMatrix, matrixSetMatrix, "Matrix(x as integer, y as integer) as integer"),
};

// ---- PictureMatrix3DQRV -------------------------------------------------------------------
PropertyEntry matrix3DProperties[] = {
    QRV_PROP_DIRECT("SourcePicture", "Picture", 0),
    QRV_PROP_DIRECT("DestinationPicture", "Picture", 4),
    QRV_PROP_DIRECT("MaxX", "Integer", 16),
    QRV_PROP_DIRECT("MinX", "Integer", 8),
    QRV_PROP_DIRECT("MaxY", "Integer", 20),
    QRV_PROP_DIRECT("MinY", "Integer", 12),
};
MethodEntry matrix3DMethods[] = {
    QRV_METHOD(matrix3DDestructor, "Close"),
    QRV_METHOD(matrix3DRun, "Run as boolean"),
    QRV_METHOD_SET(matrix3DMatrix, matrix3DSetMatrix, "Matrix(x as integer, y as integer) as double"),
};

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
    QRV_METHOD_SET(picturePalette, pictureSetPalette, "PaletteQRV as PaletteQRV"),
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

// ---- PictureMinMaxQRV -----------------------------------------------------------------------
PropertyEntry minMaxProperties[] = {
    QRV_PROP_DIRECT("RedMaxX", "Integer", 0),
    QRV_PROP_DIRECT("RedMaxY", "Integer", 4),
    QRV_PROP_DIRECT("RedMax", "Integer", 8),
    QRV_PROP_DIRECT("RedMinX", "Integer", 12),
    QRV_PROP_DIRECT("RedMinY", "Integer", 16),
    QRV_PROP_DIRECT("RedMin", "Integer", 20),
    QRV_PROP_DIRECT("GreenMaxX", "Integer", 24),
    QRV_PROP_DIRECT("GreenMaxY", "Integer", 28),
    QRV_PROP_DIRECT("GreenMax", "Integer", 32),
    QRV_PROP_DIRECT("GreenMinX", "Integer", 36),
    QRV_PROP_DIRECT("GreenMinY", "Integer", 40),
    QRV_PROP_DIRECT("GreenMin", "Integer", 44),
    QRV_PROP_DIRECT("BlueMaxX", "Integer", 48),
    QRV_PROP_DIRECT("BlueMaxY", "Integer", 52),
    QRV_PROP_DIRECT("BlueMax", "Integer", 56),
    QRV_PROP_DIRECT("BlueMinX", "Integer", 60),
    QRV_PROP_DIRECT("BlueMinY", "Integer", 64),
    QRV_PROP_DIRECT("BlueMin", "Integer", 68),
    QRV_PROP_DIRECT("SumMaxX", "Integer", 72),
    QRV_PROP_DIRECT("SumMaxY", "Integer", 76),
    QRV_PROP_DIRECT("SumMax", "Integer", 80),
    QRV_PROP_DIRECT("SumMinX", "Integer", 84),
    QRV_PROP_DIRECT("SumMinY", "Integer", 88),
    QRV_PROP_DIRECT("SumMin", "Integer", 92),
};
MethodEntry minMaxMethods[] = {
    QRV_METHOD(minMaxFindAll, "FindAll(p as picture) as boolean"),
    QRV_METHOD(minMaxFindRed, "FindRed(p as picture) as boolean"),
    QRV_METHOD(minMaxFindGreen, "FindGreen(p as picture) as boolean"),
    QRV_METHOD(minMaxFindBlue, "FindBlue(p as picture) as boolean"),
    QRV_METHOD(minMaxFindSum, "FindSum(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinRed, "FindMinRed(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinGreen, "FindMinGreen(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinBlue, "FindMinBlue(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinSum, "FindMinSum(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinAll, "FindMinAll(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxRed, "FindMaxRed(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxGreen, "FindMaxGreen(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxBlue, "FindMaxBlue(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxSum, "FindMaxSum(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxAll, "FindMaxAll(p as picture) as boolean"),
    QRV_METHOD(minMaxDestructor, "Close"),
};

ClassDefinition graphicsExtension = QRV_EXTENSION("graphics", graphicsMethods);
ClassDefinition pictureExtension = QRV_EXTENSION("Picture", pictureMethods);

}

// Class records: the host writes each one's instance-data offset at registration, and the
// family's functions reach their fields through it.
ClassDefinition sepiaClass = QRV_CLASS("PictureSepiaQRV", 0, 64, sepiaConstructor, sepiaDestructor,
    sepiaProperties, QRV_COUNT(sepiaProperties), sepiaMethods, QRV_COUNT(sepiaMethods), 0, 0);
ClassDefinition convolutionClass = QRV_CLASS("PictureConvolutionQRV", 0, 336, convolutionConstructor,
    convolutionDestructor, convolutionProperties, QRV_COUNT(convolutionProperties), convolutionMethods,
    QRV_COUNT(convolutionMethods), 0, 0);
ClassDefinition lut3DClass = QRV_CLASS("PictureLut3DQRV", 0, 139992, lut3DConstructor, lut3DDestructor,
    lut3DProperties, QRV_COUNT(lut3DProperties), lut3DMethods, QRV_COUNT(lut3DMethods), 0, 0);
ClassDefinition paletteClass = QRV_CLASS("PaletteQRV", 0, 1032, paletteConstructor, paletteDestructor,
    paletteProperties, QRV_COUNT(paletteProperties), paletteMethods, QRV_COUNT(paletteMethods), 0, 0);
ClassDefinition matrixClass = QRV_CLASS("PictureMatrixQRV", 0, 144, matrixConstructor, matrixDestructor,
    matrixProperties, QRV_COUNT(matrixProperties), matrixMethods, QRV_COUNT(matrixMethods), 0, 0);
ClassDefinition matrix3DClass = QRV_CLASS("PictureMatrix3DQRV", 0, 224, matrix3DConstructor,
    matrix3DDestructor, matrix3DProperties, QRV_COUNT(matrix3DProperties), matrix3DMethods,
    QRV_COUNT(matrix3DMethods), 0, 0);
ClassDefinition minMaxClass = QRV_CLASS("PictureMinMaxQRV", 0, 96, minMaxConstructor, minMaxDestructor,
    minMaxProperties, QRV_COUNT(minMaxProperties), minMaxMethods, QRV_COUNT(minMaxMethods), 0, 0);

void qrvRegisterPlugin(void)
{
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

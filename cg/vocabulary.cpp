// QRVCG: the vocabulary of a 2-D graphics and PDF framework of another system, so that
// programs written for it compile and run here unchanged.
//
// On this platform almost nothing computes. What does:
//   CGPointQRV, CGSizeQRV, CGRectQRV, CGAffineTransformQRV, CGDisplayTransferFormulaQRV
//       keep their singles as stored; "Binary as MemoryBlock" copies the instance bytes
//       into a new MemoryBlock (nil if the host gives none).
//   CGRectQRV.Origin / Size      assigning copies two fields; nil changes nothing; read nil.
//   Divide, the *Value members of the PDF classes, GetDisplayTransferFormula,
//   GetDisplayTransferByTable   clear the byref variables their rows name.
//   CGDisplayListQRV.Item        the element at an index below Count, with a reference.
//   OverlayWindowQRV             short AttachToWindow forms forward to the long one;
//                                TransparencyQRV reads 1.0.
//   CGDisplayQRV and a few others answer -1 where the other system reports a failure.
// Everything else answers false, 0, 0.0, the empty string or nil, and setters do nothing.
// CGContextQRV's last two rows (the only array parameters) exist from host 3.5 on.
#include "cg/cg.h"

#define CG_SINGLE(name, type, def, offset) \
    QRV_PROP_ACCESSORS(name, type, (cgGetSingle<def, offset>), (cgSetSingle<def, offset>))

namespace {

// ---- 1 CGPDFDocumentQRV ----
PropertyEntry pdfDocumentProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
    QRV_EMPTY_PROP_RO("IsEncrypted", "Boolean"),
    QRV_EMPTY_PROP_RO("IsUnlocked", "Boolean"),
    QRV_EMPTY_PROP_RO("AllowsPrinting", "Boolean"),
    QRV_EMPTY_PROP_RO("AllowsCopying", "Boolean"),
    QRV_EMPTY_PROP_RO("MinorVersion", "Integer"),
    QRV_EMPTY_PROP_RO("MajorVersion", "Integer"),
};
MethodEntry pdfDocumentMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("RotationAngle(page as integer) as integer"),
    QRV_EMPTY_METHOD("ArtBox(page as integer) as CGRectQRV"),
    QRV_EMPTY_METHOD("BleedBox(page as integer) as CGRectQRV"),
    QRV_EMPTY_METHOD("CropBox(page as integer) as CGRectQRV"),
    QRV_EMPTY_METHOD("MediaBox(page as integer) as CGRectQRV"),
    QRV_EMPTY_METHOD("TrimBox(page as integer) as CGRectQRV"),
    QRV_EMPTY_METHOD("PageCount as integer"),
    QRV_EMPTY_METHOD("UnlockWithPassword(name as string) as boolean"),
    QRV_EMPTY_METHOD("Page(index as integer) as CGPDFPageQRV"),
    QRV_EMPTY_METHOD("Catalog as CGPDFDictionaryQRV"),
};
// ---- 2 CGPDFPageQRV ----
PropertyEntry pdfPageProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfPageMethods[] = {
    QRV_EMPTY_METHOD("RotationAngle(page as integer) as integer"),
    QRV_EMPTY_METHOD("ArtBox as CGRectQRV"),
    QRV_EMPTY_METHOD("BleedBox as CGRectQRV"),
    QRV_EMPTY_METHOD("CropBox as CGRectQRV"),
    QRV_EMPTY_METHOD("MediaBox as CGRectQRV"),
    QRV_EMPTY_METHOD("TrimBox as CGRectQRV"),
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Document as CGPDFDocumentQRV"),
    QRV_EMPTY_METHOD("PageNumber as integer"),
    QRV_EMPTY_METHOD("Dictionary as CGPDFDictionaryQRV"),
};
// ---- 3 CGPDFDictionaryQRV ----
PropertyEntry pdfDictionaryProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfDictionaryMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Count as integer"),
    QRV_EMPTY_METHOD("List as CGPDFDictionaryListQRV"),
    QRV_METHOD(cgClearKeyedObjectValue, "ObjectValue(key as string, byref value as CGPDFObjectQRV) as boolean"),
    QRV_EMPTY_METHOD("BooleanValue(key as string, byref value as boolean) as boolean"),
    QRV_EMPTY_METHOD("IntegerValue(key as string, byref value as integer) as boolean"),
    QRV_EMPTY_METHOD("SingleValue(key as string, byref value as single) as boolean"),
    QRV_METHOD(cgClearKeyedStringValue, "NameValue(key as string, byref value as string) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "StringValue(key as string, byref value as CGPDFStringQRV) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "ArrayValue(key as string, byref value as CGPDFArrayQRV) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "DictionaryValue(key as string, byref value as CGPDFDictionaryQRV) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "StreamValue(key as string, byref value as CGPDFStreamQRV) as boolean"),
};
// ---- 4 CGPDFStringQRV ----
PropertyEntry pdfStringProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfStringMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Text as CFStringQRV"),
    QRV_EMPTY_METHOD("Bytes as MemoryBlock"),
};
// ---- 5 CGPDFObjectQRV ----
PropertyEntry pdfObjectProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfObjectMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Type as integer"),
    QRV_METHOD(cgClearBooleanValue, "BooleanValue(byref value as boolean) as boolean"),
    QRV_METHOD(cgClearIntegerValue, "IntegerValue(byref value as integer) as boolean"),
    QRV_EMPTY_METHOD("SingleValue(byref value as single) as boolean"),
    QRV_METHOD(cgClearStringValue, "NameValue(byref value as string) as boolean"),
    QRV_METHOD(cgClearObjectValue, "StringValue(byref value as CGPDFStringQRV) as boolean"),
    QRV_METHOD(cgClearObjectValue, "ArrayValue(byref value as CGPDFArrayQRV) as boolean"),
    QRV_METHOD(cgClearObjectValue, "DictionaryValue(byref value as CGPDFDictionaryQRV) as boolean"),
    QRV_METHOD(cgClearObjectValue, "StreamValue(byref value as CGPDFStreamQRV) as boolean"),
};
// ---- 6 CGPDFDictionaryListQRV ----
PropertyEntry pdfDictionaryListProperties[] = {
    QRV_EMPTY_PROP_RO("Count", "Integer"),
};
MethodEntry pdfDictionaryListMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Key(index as integer) as string"),
    QRV_EMPTY_METHOD("Value(index as integer) as CGPDFObjectQRV"),
};
// ---- 7 CGPDFArrayQRV ----
PropertyEntry pdfArrayProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfArrayMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Count as integer"),
    QRV_EMPTY_METHOD("NullValue(index as integer) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "ObjectValue(index as integer, byref value as CGPDFObjectQRV) as boolean"),
    QRV_EMPTY_METHOD("BooleanValue(index as integer, byref value as boolean) as boolean"),
    QRV_EMPTY_METHOD("IntegerValue(index as integer, byref value as integer) as boolean"),
    QRV_EMPTY_METHOD("SingleValue(index as integer, byref value as single) as boolean"),
    QRV_METHOD(cgClearKeyedStringValue, "NameValue(index as integer, byref value as string) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "StringValue(index as integer, byref value as CGPDFStringQRV) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "ArrayValue(index as integer, byref value as CGPDFArrayQRV) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "DictionaryValue(index as integer, byref value as CGPDFDictionaryQRV) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "StreamValue(index as integer, byref value as CGPDFStreamQRV) as boolean"),
};
// ---- 8 CGPDFStreamQRV ----
PropertyEntry pdfStreamProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfStreamMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Dictionary as CGPDFDictionaryQRV"),
    QRV_EMPTY_METHOD("Data(byref format as integer) as CFBinaryDataQRV"),
};
// ---- 9 CGPointQRV ----
PropertyEntry pointProperties[] = {
    CG_SINGLE("X", "single", cgPointClass, offsetof(CgPointData, x)),
    CG_SINGLE("Y", "single", cgPointClass, offsetof(CgPointData, y)),
};
MethodEntry pointMethods[] = {
    QRV_METHOD(cgPointBinary, "Binary as MemoryBlock"),
    QRV_EMPTY_METHOD("Equal(p as CGPointQRV) as boolean"),
    QRV_EMPTY_METHOD("ApplyAffineTransform(p as CGAffineTransformQRV) as CGPointQRV"),
};
// ---- 10 CGSizeQRV ----
PropertyEntry sizeProperties[] = {
    CG_SINGLE("Width", "single", cgSizeClass, offsetof(CgSizeData, width)),
    CG_SINGLE("Height", "single", cgSizeClass, offsetof(CgSizeData, height)),
};
MethodEntry sizeMethods[] = {
    QRV_METHOD(cgSizeBinary, "Binary as MemoryBlock"),
    QRV_EMPTY_METHOD("Equal(p as CGSizeQRV) as boolean"),
    QRV_EMPTY_METHOD("ApplyAffineTransform(p as CGAffineTransformQRV) as CGSizeQRV"),
};
// ---- 11 CGAffineTransformQRV ----
PropertyEntry affineTransformProperties[] = {
    CG_SINGLE("A", "single", cgAffineTransformClass, offsetof(CgAffineTransformData, a)),
    CG_SINGLE("B", "single", cgAffineTransformClass, offsetof(CgAffineTransformData, b)),
    CG_SINGLE("C", "single", cgAffineTransformClass, offsetof(CgAffineTransformData, c)),
    CG_SINGLE("D", "single", cgAffineTransformClass, offsetof(CgAffineTransformData, d)),
    CG_SINGLE("TX", "single", cgAffineTransformClass, offsetof(CgAffineTransformData, tx)),
    CG_SINGLE("TY", "single", cgAffineTransformClass, offsetof(CgAffineTransformData, ty)),
};
MethodEntry affineTransformMethods[] = {
    QRV_METHOD(cgAffineTransformBinary, "Binary as MemoryBlock"),
    QRV_EMPTY_METHOD("Scale(sx as single, sy as single) as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("Translate(tx as single, ty as single) as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("Rotate(angle as single) as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("Invert as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("Concat(t as CGAffineTransformQRV) as CGAffineTransformQRV"),
};
// ---- 12 CGDataProviderQRV ----
PropertyEntry dataProviderProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
// ---- 13 CGColorSpaceQRV ----
PropertyEntry colorSpaceProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry colorSpaceMethods[] = {
    QRV_EMPTY_METHOD("NumberOfComponents as integer"),
};
// ---- 14 CGRectQRV ----
PropertyEntry rectProperties[] = {
    CG_SINGLE("Left", "single", cgRectClass, offsetof(CgRectData, left)),
    CG_SINGLE("Top", "single", cgRectClass, offsetof(CgRectData, top)),
    CG_SINGLE("Width", "single", cgRectClass, offsetof(CgRectData, width)),
    CG_SINGLE("Height", "single", cgRectClass, offsetof(CgRectData, height)),
    QRV_PROP_ACCESSORS("Origin", "CGPointQRV", QRV_EMPTY_FOR_TYPE("CGPointQRV"), cgRectSetOrigin),
    QRV_PROP_ACCESSORS("Size", "CGSizeQRV", QRV_EMPTY_FOR_TYPE("CGSizeQRV"), cgRectSetSize),
};
MethodEntry rectMethods[] = {
    QRV_METHOD(cgRectBinary, "Binary as MemoryBlock"),
    QRV_METHOD(cgRectDivide, "Divide(byref slice as CGRectQRV, byref remainder as CGRectQRV, amount as single, edge as integer)"),
    QRV_EMPTY_METHOD("Equal(r as CGRectQRV) as boolean"),
    QRV_EMPTY_METHOD("MinX as single"),
    QRV_EMPTY_METHOD("MinY as single"),
    QRV_EMPTY_METHOD("MidX as single"),
    QRV_EMPTY_METHOD("MidY as single"),
    QRV_EMPTY_METHOD("MaxX as single"),
    QRV_EMPTY_METHOD("MaxY as single"),
    QRV_EMPTY_METHOD("IsEmpty as boolean"),
    QRV_EMPTY_METHOD("IsNull as boolean"),
    QRV_EMPTY_METHOD("Standardize as CGRectQRV"),
    QRV_EMPTY_METHOD("Inset(dx as single, dy as single) as CGRectQRV"),
    QRV_EMPTY_METHOD("Integral as CGRectQRV"),
    QRV_EMPTY_METHOD("Union(r as CGRectQRV) as CGRectQRV"),
    QRV_EMPTY_METHOD("Intersection(r as CGRectQRV) as CGRectQRV"),
    QRV_EMPTY_METHOD("Offset(dx as single, dy as single) as CGRectQRV"),
    QRV_EMPTY_METHOD("ContainsPoint(r as CGPointQRV) as boolean"),
    QRV_EMPTY_METHOD("ContainsRect(r as CGRectQRV) as boolean"),
    QRV_EMPTY_METHOD("IntersectsRect(r as CGRectQRV) as boolean"),
};
// ---- 15 CGImageQRV ----
PropertyEntry imageProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry imageMethods[] = {
    QRV_EMPTY_METHOD("Width as integer"),
    QRV_EMPTY_METHOD("Height as integer"),
    QRV_EMPTY_METHOD("RenderingIntent as integer"),
    QRV_EMPTY_METHOD("ShouldInterpolate as boolean"),
    QRV_EMPTY_METHOD("BitsPerComponent as integer"),
    QRV_EMPTY_METHOD("BitsPerPixel as integer"),
    QRV_EMPTY_METHOD("ImageIsMask as boolean"),
    QRV_EMPTY_METHOD("ColorSpace as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("DataProvider as CGDataProviderQRV"),
    QRV_EMPTY_METHOD("DecodeArray as memoryblock"),
    QRV_EMPTY_METHOD("CopyWithColorSpace(profile as CGColorSpaceQRV) as CGImageQRV"),
};
// ---- 16 CGColorQRV ----
PropertyEntry colorProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry colorMethods[] = {
    QRV_EMPTY_METHOD("NumberOfComponents as integer"),
    QRV_EMPTY_METHOD("Alpha as single"),
    QRV_EMPTY_METHOD("Equal(secondColor as CGColorQRV) as boolean"),
    QRV_EMPTY_METHOD("Components as memoryblock"),
    QRV_EMPTY_METHOD("CopyWithAlpha(alpha as single) as CGColorQRV"),
    QRV_EMPTY_METHOD("Copy as CGColorQRV"),
    QRV_EMPTY_METHOD("ColorSpace as CGColorSpaceQRV"),
};
// ---- 17 CGContextQRV ----
PropertyEntry contextProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgContextData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgContextData, handle)),
    QRV_EMPTY_PROP_SET("InterpolationQuality", "Integer"),
};
MethodEntry contextMethods[] = {
    QRV_EMPTY_METHOD_SET("TextMatrix as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD_SET("TextPosition as CGPointQRV"),
    QRV_EMPTY_METHOD("GetCTM as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("ConcatCTM(transform as CGAffineTransformQRV)"),
    QRV_EMPTY_METHOD("SetFillColorSpace(colorspace as CGColorSpaceQRV)"),
    QRV_EMPTY_METHOD("SetStrokeColorSpace(colorspace as CGColorSpaceQRV)"),
    QRV_EMPTY_METHOD("GetTextPosition as CGPointQRV"),
    QRV_EMPTY_METHOD("SetShouldAntialias(shouldAntialias as boolean)"),
    QRV_EMPTY_METHOD("DrawCGPDFDocument(pdf as CGPDFDocumentQRV, rect as CGRectQRV, page as integer)"),
    QRV_EMPTY_METHOD("BeginPage(mediabox as CGRectQRV)"),
    QRV_EMPTY_METHOD("EndPage"),
    QRV_EMPTY_METHOD("ShowTextAtPoint(text as string, x as single, y as single)"),
    QRV_EMPTY_METHOD("ShowText(text as string)"),
    QRV_EMPTY_METHOD("SelectFont(name as string, size as double, fontencoding as integer)"),
    QRV_EMPTY_METHOD("SetFontSize(size as single)"),
    QRV_EMPTY_METHOD("SetTextDrawingMode(mode as integer)"),
    QRV_EMPTY_METHOD("SetCharacterSpacing(spacing as single)"),
    QRV_EMPTY_METHOD("DrawPicture(pic as CGImageQRV, rect as CGRectQRV)"),
    QRV_EMPTY_METHOD("SetRenderingIntent(intent as integer)"),
    QRV_EMPTY_METHOD("SetCMYKStrokeColor(cyan as single, magenta as single, yellow as single, black as single, alpha as single)"),
    QRV_EMPTY_METHOD("SetCMYKFillColor(cyan as single, magenta as single, yellow as single, black as single, alpha as single)"),
    QRV_EMPTY_METHOD("SetGrayFillColor(gray as single, alpha as single)"),
    QRV_EMPTY_METHOD("SetRGBFillColor(red as single, green as single, blue as single, alpha as single)"),
    QRV_EMPTY_METHOD("SetGrayStrokeColor(gray as single, alpha as single)"),
    QRV_EMPTY_METHOD("SetRGBStrokeColor(red as single, green as single, blue as single, alpha as single)"),
    QRV_EMPTY_METHOD("ClipToRect(rect as CGRectQRV)"),
    QRV_EMPTY_METHOD("EOClip"),
    QRV_EMPTY_METHOD("Clip"),
    QRV_EMPTY_METHOD("StrokeRectWithWidth(rect as CGRectQRV, width as single)"),
    QRV_EMPTY_METHOD("ClearRect(rect as CGRectQRV)"),
    QRV_EMPTY_METHOD("StrokeRect(rect as CGRectQRV)"),
    QRV_EMPTY_METHOD("FillRect(rect as CGRectQRV)"),
    QRV_EMPTY_METHOD("StrokePath"),
    QRV_EMPTY_METHOD("EOFillPath"),
    QRV_EMPTY_METHOD("FillPath"),
    QRV_EMPTY_METHOD("DrawPath(mode as integer)"),
    QRV_EMPTY_METHOD("GetPathCurrentPoint as CGPointQRV"),
    QRV_EMPTY_METHOD("GetPathBoundingBox as CGRectQRV"),
    QRV_EMPTY_METHOD("IsPathEmpty as boolean"),
    QRV_EMPTY_METHOD("AddArcToPoint(x1 as single, y1 as single, x2 as single, y2 as single, radius as single)"),
    QRV_EMPTY_METHOD("AddArc(x as single, y as single, radius as single, startangle as single, endangle as single, clockwise as boolean)"),
    QRV_EMPTY_METHOD("AddRect(r as CGRectQRV)"),
    QRV_EMPTY_METHOD("ClosePath"),
    QRV_EMPTY_METHOD("AddQuadCurveToPoint(cpx as single, cpy as single, x as single, y as single)"),
    QRV_EMPTY_METHOD("AddCurveToPoint(cp1x as single, cp1y as single, cp2x as single, cp2y as single, x as single, y as single)"),
    QRV_EMPTY_METHOD("MoveToPoint(x as single, y as single)"),
    QRV_EMPTY_METHOD("AddLineToPoint(x as single, y as single)"),
    QRV_EMPTY_METHOD("BeginPath"),
    QRV_EMPTY_METHOD("SetFlatness(flatness as single)"),
    QRV_EMPTY_METHOD("SetAlpha(alpha as single)"),
    QRV_EMPTY_METHOD("SetMiterLimit(limit as single)"),
    QRV_EMPTY_METHOD("SetLineJoin(join as integer)"),
    QRV_EMPTY_METHOD("SetLineCap(cap as integer)"),
    QRV_EMPTY_METHOD("SetLineWidth(width as single)"),
    QRV_EMPTY_METHOD("RotateCTM(angle as single)"),
    QRV_EMPTY_METHOD("TranslateCTM(tx as single, ty as single)"),
    QRV_EMPTY_METHOD("ScaleCTM(sx as single, sy as single)"),
    QRV_EMPTY_METHOD("SaveGState"),
    QRV_EMPTY_METHOD("RestoreGState"),
    QRV_EMPTY_METHOD("Flush"),
    QRV_EMPTY_METHOD("Synchronize"),
    QRV_EMPTY_METHOD("AddRects(r() as CGRectQRV)"),
    QRV_EMPTY_METHOD("AddLines(p() as CGPointQRV)"),
};
// ---- 18 OverlayWindowQRV ----
PropertyEntry overlayWindowProperties[] = {
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgOverlayData, handle)),
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgOverlayData, release)),
    QRV_EMPTY_PROP_SET("Level", "Integer"),
    QRV_EMPTY_PROP_SET("Left", "Integer"),
    QRV_EMPTY_PROP_SET("Top", "Integer"),
    QRV_EMPTY_PROP_SET("Width", "Integer"),
    QRV_EMPTY_PROP_SET("Height", "Integer"),
};
MethodEntry overlayWindowMethods[] = {
    QRV_EMPTY_METHOD("WindowLevelForKey(key as integer) as integer"),
    QRV_METHOD(cgOverlayAttach2, "AttachToWindow(TargetWindow as window, LiveResize as boolean)"),
    QRV_METHOD(cgOverlayAttach3, "AttachToWindow(TargetWindow as window, LiveResize as boolean, KeepEqualSize as boolean)"),
    QRV_METHOD(cgOverlayAttach4, "AttachToWindow(TargetWindow as window, LiveResize as boolean, KeepEqualSize as boolean, OtherWindow as OverlayWindowQRV)"),
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Show"),
    QRV_EMPTY_METHOD("Hide"),
    QRV_EMPTY_METHOD("Flush"),
    QRV_EMPTY_METHOD("Context as CGContextQRV"),
    QRV_METHOD(cgMinusOne, "Create(left as integer, top as integer, width as integer, height as integer) as integer"),
    QRV_EMPTY_METHOD("InstallEventHandler"),
    QRV_EMPTY_METHOD("RemoveEventHandler"),
    QRV_EMPTY_METHOD("UnAttachToWindow"),
    QRV_EMPTY_METHOD_SET("HasNoShadow as Boolean"),
    QRV_EMPTY_METHOD_SET("IgnoreClicks as Boolean"),
    QRV_EMPTY_METHOD_SET("HideOnSuspend as Boolean"),
    QRV_EMPTY_METHOD_SET("HideOnFullScreen as Boolean"),
    QRV_METHOD_SET(cgSingleOne, QRV_IGNORE, "TransparencyQRV as single"),
    QRV_EMPTY_METHOD("SetBounds(left as integer, top as integer, width as integer, height as integer)"),
};
EventEntry overlayWindowEvents[] = {
    QRV_EVENT("MouseDown(x as single, y as single, ModifierKeys as integer, MouseButton as integer, ClickCount as integer) as boolean"),
    QRV_EVENT("MouseUp(x as single, y as single, ModifierKeys as integer, MouseButton as integer, ClickCount as integer) as boolean"),
    QRV_EVENT("MouseMoved(x as single, y as single, ModifierKeys as integer, MouseDeltaX as single, MouseDeltaY as single) as boolean"),
    QRV_EVENT("MouseDragged(x as single, y as single, ModifierKeys as integer, MouseDeltaX as single, MouseDeltaY as single, MouseButton as integer) as boolean"),
    QRV_EVENT("MouseWheelMoved(x as single, y as single, ModifierKeys as integer, axis as integer, delta as integer) as boolean"),
    QRV_EVENT("WindowClosed"),
    QRV_EVENT("WindowBoundsChanged"),
    QRV_EVENT("WindowShown"),
    QRV_EVENT("WindowHidden"),
};
// ---- 19 CGBitmapContextQRV ----
PropertyEntry bitmapContextProperties[] = {
    QRV_EMPTY_PROP_RO("BitmapWidth", "Integer"),
    QRV_EMPTY_PROP_RO("BitmapHeight", "Integer"),
    QRV_EMPTY_PROP_RO("BitmapBitsPerComponent", "Integer"),
    QRV_EMPTY_PROP_RO("BitmapBitsPerPixel", "Integer"),
    QRV_EMPTY_PROP_RO("BitmapBytesPerRow", "Integer"),
    QRV_EMPTY_PROP_RO("BitmapData", "MemoryBlock"),
    QRV_EMPTY_PROP_RO("BitmapColorSpace", "CGColorSpaceQRV"),
    QRV_EMPTY_PROP_RO("BitmapAlphaInfo", "Integer"),
};
MethodEntry bitmapContextMethods[] = {
    QRV_EMPTY_METHOD("CGImage(shouldInterpolate as boolean, intent as integer) as CGImageQRV"),
};
// ---- 20 CGPictureContextQRV ----
PropertyEntry pictureContextProperties[] = {
    QRV_EMPTY_PROP_SET("GWorldHandle", "Integer"),
};
MethodEntry pictureContextMethods[] = {
    QRV_EMPTY_METHOD("SetMask(mask as picture) as boolean"),
    QRV_EMPTY_METHOD("CopyPictureMask as picture"),
    QRV_EMPTY_METHOD("CopyPicture as picture"),
    QRV_EMPTY_METHOD("CGPictureContextQRV(width as integer, height as integer)"),
    QRV_EMPTY_METHOD("CGPictureContextQRV"),
};
// ---- 21 CGDataConsumerQRV ----
PropertyEntry dataConsumerProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry dataConsumerMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Create as boolean"),
};
EventEntry dataConsumerEvents[] = {
    QRV_EVENT("Put(data as string) as integer"),
    QRV_EVENT("CloseConsumer"),
};
// ---- 22 CGPSConverterQRV ----
PropertyEntry psConverterProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry psConverterMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Create(options as CFDictionaryQRV) as boolean"),
    QRV_EMPTY_METHOD("Abort as boolean"),
    QRV_EMPTY_METHOD("IsConverting as boolean"),
    QRV_EMPTY_METHOD("Convert(provider as CGDataProviderQRV, consumer as CGDataConsumerQRV, options as CFDictionaryQRV) as boolean"),
};
EventEntry psConverterEvents[] = {
    QRV_EVENT("BeginDocument"),
    QRV_EVENT("EndDocument(success as boolean)"),
    QRV_EVENT("BeginPage(PageNumber as integer, PageInfo as CFDictionaryQRV)"),
    QRV_EVENT("EndPage(PageNumber as integer, PageInfo as CFDictionaryQRV)"),
    QRV_EVENT("Progress"),
    QRV_EVENT("Message(message as CFStringQRV)"),
    QRV_EVENT("Finished"),
};
// ---- 23-26 extensions ----
MethodEntry windowMethods[] = {
    QRV_EMPTY_METHOD("CGContextQRV as CGContextQRV"),
    QRV_METHOD(cgMinusOne, "DrawIntoDockTileQRV(pic as CGImageQRV, clearbeforedrawing as boolean) as integer"),
};
MethodEntry applicationMethods[] = {
    QRV_EMPTY_METHOD("SetApplicationDockTileImageQRV(pic as CGImageQRV) as boolean"),
    QRV_EMPTY_METHOD("RestoreApplicationDockTileImageQRV as boolean"),
    QRV_EMPTY_METHOD("OverlayApplicationDockTileImageQRV(pic as CGImageQRV) as boolean"),
};
MethodEntry graphicsMethods[] = {
    QRV_EMPTY_METHOD("DrawCGPDFDocumentQRV(pdf as CGPDFDocumentQRV, r as CGRectQRV, page as integer)"),
    QRV_EMPTY_METHOD("DrawCGImageQRV(image as CGImageQRV, r as CGRectQRV)"),
    QRV_EMPTY_METHOD("DrawCGImageXYQRV(image as CGImageQRV, x as integer, y as integer)"),
};
MethodEntry folderitemMethods[] = {
    QRV_EMPTY_METHOD("OpenAsCGPDFDocumentQRV as CGPDFDocumentQRV"),
    QRV_EMPTY_METHOD("NewCGPDFDocumentQRV(MediaBox as CGRectQRV, title as string, author as string, creator as string) as CGContextQRV"),
    QRV_EMPTY_METHOD("NewCGPDFDocumentWithInfoQRV(MediaBox as CGRectQRV, info as object) as CGContextQRV"),
};
// ---- 27 CGDisplayTransferFormulaQRV ----
PropertyEntry transferFormulaProperties[] = {
    CG_SINGLE("RedMin", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, redMin)),
    CG_SINGLE("RedMax", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, redMax)),
    CG_SINGLE("RedGamma", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, redGamma)),
    CG_SINGLE("GreenMin", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, greenMin)),
    CG_SINGLE("GreenMax", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, greenMax)),
    CG_SINGLE("GreenGamma", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, greenGamma)),
    CG_SINGLE("BlueMin", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, blueMin)),
    CG_SINGLE("BlueMax", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, blueMax)),
    CG_SINGLE("BlueGamma", "Single", cgTransferFormulaClass, offsetof(CgTransferFormulaData, blueGamma)),
};
// ---- 28 CGDisplayQRV ----
PropertyEntry displayProperties[] = {
    QRV_PROP_DIRECT_RO("Handle", "Integer", offsetof(CgDisplayData, handle)),
};
MethodEntry displayMethods[] = {
    QRV_EMPTY_METHOD("PixelsWide as integer"),
    QRV_EMPTY_METHOD("PixelsHigh as integer"),
    QRV_EMPTY_METHOD("Bounds as CGRectQRV"),
    QRV_EMPTY_METHOD("kCGDisplayWidth as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplayHeight as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplayMode as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplayBitsPerPixel as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplayBitsPerSample as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplaySamplesPerPixel as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplayRefreshRate as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplayModeUsableForDesktopGUI as CFStringQRV"),
    QRV_EMPTY_METHOD("kCGDisplayIOFlags as CFStringQRV"),
    QRV_EMPTY_METHOD("AvailableModes as CFArrayQRV"),
    QRV_EMPTY_METHOD("CurrentMode as CFDictionaryQRV"),
    QRV_EMPTY_METHOD("BestModeForParameters(BitsPerPixel as integer, Width as integer, Height as integer, byref ExactMatch as boolean) as CFDictionaryQRV"),
    QRV_EMPTY_METHOD("BestModeForParametersAndRefreshRate(BitsPerPixel as integer, Width as integer, Height as integer, RefreshRate as integer, byref ExactMatch as boolean) as CFDictionaryQRV"),
    QRV_EMPTY_METHOD("BitsPerPixel as integer"),
    QRV_EMPTY_METHOD("BitsPerSample as integer"),
    QRV_EMPTY_METHOD("SamplesPerPixel as integer"),
    QRV_EMPTY_METHOD("BytesPerRow as integer"),
    QRV_METHOD(cgMinusOne, "SwitchToMode(modecfdictionary as CFDictionaryQRV) as integer"),
    QRV_METHOD(cgMinusOne, "SetDisplayTransferFormula(formula as CGDisplayTransferFormulaQRV) as integer"),
    QRV_METHOD(cgDisplayGetTransferFormula, "GetDisplayTransferFormula(byref formula as CGDisplayTransferFormulaQRV) as integer"),
    QRV_METHOD(cgMinusOne, "SetDisplayTransferByTable(count as integer, red as memoryblock, green as memoryblock, blue as memoryblock) as integer"),
    QRV_METHOD(cgDisplayGetTransferByTable, "GetDisplayTransferByTable(capacity as integer, red as memoryblock, green as memoryblock, blue as memoryblock, byref samplecount as integer) as integer"),
    QRV_METHOD(cgMinusOne, "SetDisplayTransferByByteTable(count as integer, red as memoryblock, green as memoryblock, blue as memoryblock) as integer"),
    QRV_EMPTY_METHOD("IsCaptured as boolean"),
    QRV_METHOD(cgMinusOne, "Capture as integer"),
    QRV_METHOD(cgMinusOne, "Release as integer"),
    QRV_METHOD(cgMinusOne, "ReleaseAllDisplays as integer"),
    QRV_METHOD(cgMinusOne, "CaptureAllDisplays as integer"),
    QRV_EMPTY_METHOD("BaseAddress as integer"),
    QRV_EMPTY_METHOD("BaseAddressAsMemoryBlock as memoryblock"),
    QRV_EMPTY_METHOD("BaseAddressForPosition(x as integer, y as integer) as integer"),
    QRV_EMPTY_METHOD("BaseAddressForPositionAsMemoryBlock(x as integer, y as integer) as memoryblock"),
    QRV_METHOD(cgMinusOne, "HideCursor as integer"),
    QRV_METHOD(cgMinusOne, "ShowCursor as integer"),
    QRV_METHOD(cgMinusOne, "MoveCursorToPoint(x as single, y as single) as integer"),
    QRV_EMPTY_METHOD("GetLastMouseDelta(deltax as integer, deltay as integer)"),
    QRV_EMPTY_METHOD("CanSetPalette as boolean"),
    QRV_METHOD(cgMinusOne, "WaitForBeamPositionOutsideLines(upperScanLine as integer, lowerScanLine as integer) as integer"),
    QRV_METHOD(cgMinusOne, "BeamPosition as integer"),
    QRV_EMPTY_METHOD("RestoreColorSyncSettings"),
};
// ---- 29 CGDisplayListQRV ----
PropertyEntry displayListProperties[] = {
    QRV_PROP_DIRECT_RO("Count", "Integer", offsetof(CgDisplayListData, count)),
};
MethodEntry displayListMethods[] = {
    QRV_METHOD(cgDisplayListItem, "Item(index as integer) as CGDisplayQRV"),
};
// ---- globals ----
MethodEntry globals[] = {
    QRV_EMPTY_METHOD("UseQRVCG"),
    QRV_EMPTY_METHOD("CGCreateImageQRV(pic as picture, mask as picture) as CGImageQRV"),
    QRV_EMPTY_METHOD("CGOpenPDFDocumentQRV(file as folderitem) as CGPDFDocumentQRV"),
    QRV_EMPTY_METHOD("CGNewPDFDocumentQRV(file as folderitem, MediaBox as CGRectQRV, title as string, author as string, creator as string) as CGContextQRV"),
    QRV_EMPTY_METHOD("CGMakePointQRV(x as single, y as single) as CGPointQRV"),
    QRV_EMPTY_METHOD("CGMakeSizeQRV(width as single, height as single) as CGSizeQRV"),
    QRV_EMPTY_METHOD("CGMakeRectQRV(left as single, top as single, width as single, height as single) as CGRectQRV"),
    QRV_EMPTY_METHOD("CGPointZeroQRV as CGPointQRV"),
    QRV_EMPTY_METHOD("CGSizeZeroQRV as CGSizeQRV"),
    QRV_EMPTY_METHOD("CGRectZeroQRV as CGRectQRV"),
    QRV_EMPTY_METHOD("CGRectNullQRV as CGRectQRV"),
    QRV_EMPTY_METHOD("CGCreateDataProviderWithStringQRV(data as string) as CGDataProviderQRV"),
    QRV_EMPTY_METHOD("CGCreateDataProviderWithCFURLQRV(url as object) as CGDataProviderQRV"),
    QRV_EMPTY_METHOD("CGCreateDataConsumerWithCFURLQRV(url as object) as CGDataConsumerQRV"),
    QRV_EMPTY_METHOD("NewCGColorQRV(components as memoryblock) as CGColorQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateDeviceGrayQRV as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateDeviceRGBQRV as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateDeviceCMYKQRV as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateCalibratedGrayQRV(whitePoints as memoryblock, blackPoints as memoryblock, gamma as single) as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateCalibratedRGBQRV(whitePoints as memoryblock, blackPoints as memoryblock, gamma as memoryblock, matrix as memoryblock) as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateLabQRV(whitePoints as memoryblock, blackPoints as memoryblock, range as memoryblock) as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateICCBasedQRV(nComponents as integer, range as memoryblock, profile as CGDataProviderQRV, alternateSpace as CGColorSpaceQRV) as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateIndexedQRV(basespace as CGColorSpaceQRV, lastindex as integer, ColorTable as memoryblock) as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreatePatternQRV(basespace as CGColorSpaceQRV) as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGColorSpaceCreateWithPlatformColorSpaceQRV(ColorsyncProfileHandle as integer) as CGColorSpaceQRV"),
    QRV_EMPTY_METHOD("CGCreateImageFromJPEGDataProviderQRV(dataprovider as CGDataProviderQRV, decode as memoryblock, shouldInterpolate as boolean, intent as integer) as CGImageQRV"),
    QRV_EMPTY_METHOD("CGCreateImageFromPNGDataProviderQRV(dataprovider as CGDataProviderQRV, decode as memoryblock, shouldInterpolate as boolean, intent as integer) as CGImageQRV"),
    QRV_EMPTY_METHOD("CGAffineTransformIdentity as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("CGAffineTransformMake(a as single, b as single, c as single, d as single, tx as single, ty as single) as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("CGAffineTransformMakeTranslation(tx as single, ty as single) as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("CGAffineTransformMakeScale(sx as single, sy as single) as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("CGAffineTransformMakeRotation(angle as single) as CGAffineTransformQRV"),
    QRV_EMPTY_METHOD("CGBitmapContextCreateQRV(data as memoryblock, width as integer, height as integer, bitsPerComponent as integer, bytesPerRow as integer, colorspace as CGColorSpaceQRV, alphaInfo as integer) as CGBitmapContextQRV"),
    QRV_EMPTY_METHOD("CGGetDisplaysWithPointQRV(cgpoint as CGPointQRV) as CGDisplayListQRV"),
    QRV_EMPTY_METHOD("CGGetDisplaysWithRectQRV(cgrect as CGRectQRV) as CGDisplayListQRV"),
    QRV_EMPTY_METHOD("CGGetActiveDisplayList as CGDisplayListQRV"),
    QRV_EMPTY_METHOD("CGOpenPDFDocumentQRV(dataprovider as CGDataProviderQRV) as CGPDFDocumentQRV"),
};

}

// Records, in the order of the table of registrations below.
ClassDefinition cgPdfDocumentClass = {
    .name = "CGPDFDocumentQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(pdfDocumentProperties),
    QRV_METHODS(pdfDocumentMethods),
};

ClassDefinition cgPdfPageClass = {
    .name = "CGPDFPageQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(pdfPageProperties),
    QRV_METHODS(pdfPageMethods),
};

ClassDefinition cgPdfDictionaryClass = {
    .name = "CGPDFDictionaryQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(pdfDictionaryProperties),
    QRV_METHODS(pdfDictionaryMethods),
};

ClassDefinition cgPdfStringClass = {
    .name = "CGPDFStringQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(pdfStringProperties),
    QRV_METHODS(pdfStringMethods),
};

ClassDefinition cgPdfObjectClass = {
    .name = "CGPDFObjectQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(pdfObjectProperties),
    QRV_METHODS(pdfObjectMethods),
};

ClassDefinition cgPdfDictionaryListClass = {
    .name = "CGPDFDictionaryListQRV",
    .dataSize = sizeof(CgReservedData),
    QRV_PROPERTIES(pdfDictionaryListProperties),
    QRV_METHODS(pdfDictionaryListMethods),
};

ClassDefinition cgPdfArrayClass = {
    .name = "CGPDFArrayQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(pdfArrayProperties),
    QRV_METHODS(pdfArrayMethods),
};

ClassDefinition cgPdfStreamClass = {
    .name = "CGPDFStreamQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(pdfStreamProperties),
    QRV_METHODS(pdfStreamMethods),
};

ClassDefinition cgPointClass = {
    .name = "CGPointQRV",
    .dataSize = sizeof(CgPointData),
    QRV_PROPERTIES(pointProperties),
    QRV_METHODS(pointMethods),
};

ClassDefinition cgSizeClass = {
    .name = "CGSizeQRV",
    .dataSize = sizeof(CgSizeData),
    QRV_PROPERTIES(sizeProperties),
    QRV_METHODS(sizeMethods),
};

ClassDefinition cgAffineTransformClass = {
    .name = "CGAffineTransformQRV",
    .dataSize = sizeof(CgAffineTransformData),
    QRV_PROPERTIES(affineTransformProperties),
    QRV_METHODS(affineTransformMethods),
};

ClassDefinition cgDataProviderClass = {
    .name = "CGDataProviderQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(dataProviderProperties),
};

ClassDefinition cgColorSpaceClass = {
    .name = "CGColorSpaceQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(colorSpaceProperties),
    QRV_METHODS(colorSpaceMethods),
};

ClassDefinition cgRectClass = {
    .name = "CGRectQRV",
    .dataSize = sizeof(CgRectData),
    QRV_PROPERTIES(rectProperties),
    QRV_METHODS(rectMethods),
};

ClassDefinition cgImageClass = {
    .name = "CGImageQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(imageProperties),
    QRV_METHODS(imageMethods),
};

ClassDefinition cgColorClass = {
    .name = "CGColorQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(colorProperties),
    QRV_METHODS(colorMethods),
};

// The method count is lowered to CONTEXT_METHODS_BEFORE_3_5 for older hosts at load.
ClassDefinition cgContextClass = {
    .name = "CGContextQRV",
    .dataSize = sizeof(CgContextData),
    .destructor = (void *)cgContextDestroy,
    QRV_PROPERTIES(contextProperties),
    QRV_METHODS(contextMethods),
};

ClassDefinition cgOverlayWindowClass = {
    .name = "OverlayWindowQRV",
    .dataSize = sizeof(CgOverlayData),
    QRV_PROPERTIES(overlayWindowProperties),
    QRV_METHODS(overlayWindowMethods),
    QRV_EVENTS(overlayWindowEvents),
};

// The two context subclasses add no fields and use CGContextQRV's.
ClassDefinition cgBitmapContextClass = {
    .name = "CGBitmapContextQRV",
    .superName = "CGContextQRV",
    QRV_PROPERTIES(bitmapContextProperties),
    QRV_METHODS(bitmapContextMethods),
};

ClassDefinition cgPictureContextClass = {
    .name = "CGPictureContextQRV",
    .superName = "CGBitmapContextQRV",
    QRV_PROPERTIES(pictureContextProperties),
    QRV_METHODS(pictureContextMethods),
};

ClassDefinition cgDataConsumerClass = {
    .name = "CGDataConsumerQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(dataConsumerProperties),
    QRV_METHODS(dataConsumerMethods),
    QRV_EVENTS(dataConsumerEvents),
};

ClassDefinition cgPsConverterClass = {
    .name = "CGPSConverterQRV",
    .dataSize = sizeof(CgHandleData),
    QRV_PROPERTIES(psConverterProperties),
    QRV_METHODS(psConverterMethods),
    QRV_EVENTS(psConverterEvents),
};

ClassDefinition cgWindowExtension = {.name = "window", QRV_METHODS(windowMethods)};
ClassDefinition cgApplicationExtension = {.name = "application", QRV_METHODS(applicationMethods)};
ClassDefinition cgGraphicsExtension = {.name = "graphics", QRV_METHODS(graphicsMethods)};
ClassDefinition cgFolderitemExtension = {.name = "folderitem", QRV_METHODS(folderitemMethods)};

ClassDefinition cgTransferFormulaClass = {
    .name = "CGDisplayTransferFormulaQRV",
    .dataSize = sizeof(CgTransferFormulaData),
    QRV_PROPERTIES(transferFormulaProperties),
};

ClassDefinition cgDisplayClass = {
    .name = "CGDisplayQRV",
    .dataSize = sizeof(CgDisplayData),
    QRV_PROPERTIES(displayProperties),
    QRV_METHODS(displayMethods),
};

ClassDefinition cgDisplayListClass = {
    .name = "CGDisplayListQRV",
    .dataSize = sizeof(CgDisplayListData),
    .destructor = (void *)cgDisplayListDestroy,
    QRV_PROPERTIES(displayListProperties),
    QRV_METHODS(displayListMethods),
};

namespace {

// Rows per class; a slip in the tables above shows here first.
static_assert(QRV_COUNT(pdfDocumentProperties) == 8 && QRV_COUNT(pdfDocumentMethods) == 11, "CGPDFDocumentQRV");
static_assert(QRV_COUNT(pdfPageProperties) == 2 && QRV_COUNT(pdfPageMethods) == 10, "CGPDFPageQRV");
static_assert(QRV_COUNT(pdfDictionaryProperties) == 2 && QRV_COUNT(pdfDictionaryMethods) == 12, "CGPDFDictionaryQRV");
static_assert(QRV_COUNT(pdfStringProperties) == 2 && QRV_COUNT(pdfStringMethods) == 3, "CGPDFStringQRV");
static_assert(QRV_COUNT(pdfObjectProperties) == 2 && QRV_COUNT(pdfObjectMethods) == 10, "CGPDFObjectQRV");
static_assert(QRV_COUNT(pdfDictionaryListProperties) == 1 && QRV_COUNT(pdfDictionaryListMethods) == 3,
              "CGPDFDictionaryListQRV");
static_assert(QRV_COUNT(pdfArrayProperties) == 2 && QRV_COUNT(pdfArrayMethods) == 12, "CGPDFArrayQRV");
static_assert(QRV_COUNT(pdfStreamProperties) == 2 && QRV_COUNT(pdfStreamMethods) == 3, "CGPDFStreamQRV");
static_assert(QRV_COUNT(pointProperties) == 2 && QRV_COUNT(pointMethods) == 3, "CGPointQRV");
static_assert(QRV_COUNT(sizeProperties) == 2 && QRV_COUNT(sizeMethods) == 3, "CGSizeQRV");
static_assert(QRV_COUNT(affineTransformProperties) == 6 && QRV_COUNT(affineTransformMethods) == 6,
              "CGAffineTransformQRV");
static_assert(QRV_COUNT(dataProviderProperties) == 2, "CGDataProviderQRV");
static_assert(QRV_COUNT(colorSpaceProperties) == 2 && QRV_COUNT(colorSpaceMethods) == 1, "CGColorSpaceQRV");
static_assert(QRV_COUNT(rectProperties) == 6 && QRV_COUNT(rectMethods) == 20, "CGRectQRV");
static_assert(QRV_COUNT(imageProperties) == 2 && QRV_COUNT(imageMethods) == 11, "CGImageQRV");
static_assert(QRV_COUNT(colorProperties) == 2 && QRV_COUNT(colorMethods) == 7, "CGColorQRV");
static_assert(QRV_COUNT(contextProperties) == 3 && QRV_COUNT(contextMethods) == 63, "CGContextQRV");
static_assert(QRV_COUNT(overlayWindowProperties) == 7 && QRV_COUNT(overlayWindowMethods) == 19 &&
              QRV_COUNT(overlayWindowEvents) == 9, "OverlayWindowQRV");
static_assert(QRV_COUNT(bitmapContextProperties) == 8 && QRV_COUNT(bitmapContextMethods) == 1, "CGBitmapContextQRV");
static_assert(QRV_COUNT(pictureContextProperties) == 1 && QRV_COUNT(pictureContextMethods) == 5,
              "CGPictureContextQRV");
static_assert(QRV_COUNT(dataConsumerProperties) == 2 && QRV_COUNT(dataConsumerMethods) == 2 &&
              QRV_COUNT(dataConsumerEvents) == 2, "CGDataConsumerQRV");
static_assert(QRV_COUNT(psConverterProperties) == 2 && QRV_COUNT(psConverterMethods) == 5 &&
              QRV_COUNT(psConverterEvents) == 7, "CGPSConverterQRV");
static_assert(QRV_COUNT(windowMethods) == 2 && QRV_COUNT(applicationMethods) == 3 &&
              QRV_COUNT(graphicsMethods) == 3 && QRV_COUNT(folderitemMethods) == 3, "extensions");
static_assert(QRV_COUNT(transferFormulaProperties) == 9, "CGDisplayTransferFormulaQRV");
static_assert(QRV_COUNT(displayProperties) == 1 && QRV_COUNT(displayMethods) == 43, "CGDisplayQRV");
static_assert(QRV_COUNT(displayListProperties) == 1 && QRV_COUNT(displayListMethods) == 1, "CGDisplayListQRV");
static_assert(QRV_COUNT(globals) == 37, "global methods");

// Hosts before 3.5 cannot take array parameters: CGContextQRV goes without its last two
// rows, AddRects and AddLines, there.
const double ARRAY_PARAMETERS_FROM = 3.5;
const uint32_t CONTEXT_METHODS_BEFORE_3_5 = QRV_COUNT(contextMethods) - 2;

struct Registration {
    ClassDefinition *definition;
    bool extension;
};

const Registration sequence[] = {
    {&cgPdfDocumentClass, false},
    {&cgPdfPageClass, false},
    {&cgPdfDictionaryClass, false},
    {&cgPdfStringClass, false},
    {&cgPdfObjectClass, false},
    {&cgPdfDictionaryListClass, false},
    {&cgPdfArrayClass, false},
    {&cgPdfStreamClass, false},
    {&cgPointClass, false},
    {&cgSizeClass, false},
    {&cgAffineTransformClass, false},
    {&cgDataProviderClass, false},
    {&cgColorSpaceClass, false},
    {&cgRectClass, false},
    {&cgImageClass, false},
    {&cgColorClass, false},
    {&cgContextClass, false},
    {&cgOverlayWindowClass, false},
    {&cgBitmapContextClass, false},
    {&cgPictureContextClass, false},
    {&cgDataConsumerClass, false},
    {&cgPsConverterClass, false},
    {&cgWindowExtension, true},
    {&cgApplicationExtension, true},
    {&cgGraphicsExtension, true},
    {&cgFolderitemExtension, true},
    {&cgTransferFormulaClass, false},
    {&cgDisplayClass, false},
    {&cgDisplayListClass, false},
};

}

void qrvRegisterPlugin(void)
{
    // A version that does not compare (NaN) counts as too old.
    if (!(qrvKeptHostVersion() >= ARRAY_PARAMETERS_FROM))
        cgContextClass.methodCount = CONTEXT_METHODS_BEFORE_3_5;
    for (const Registration &r : sequence) {
        if (r.extension)
            qrvRegisterClassExtension(r.definition);
        else
            qrvRegisterClass(r.definition);
    }
    qrvRegisterMethods(globals, QRV_COUNT(globals));
}

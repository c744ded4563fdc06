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
    QRV_PROP_ACCESSORS("IsEncrypted", "Boolean", cgFalse, 0),
    QRV_PROP_ACCESSORS("IsUnlocked", "Boolean", cgFalse, 0),
    QRV_PROP_ACCESSORS("AllowsPrinting", "Boolean", cgFalse, 0),
    QRV_PROP_ACCESSORS("AllowsCopying", "Boolean", cgFalse, 0),
    QRV_PROP_ACCESSORS("MinorVersion", "Integer", cgZero, 0),
    QRV_PROP_ACCESSORS("MajorVersion", "Integer", cgZero, 0),
};
MethodEntry pdfDocumentMethods[] = {
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgZero, "RotationAngle(page as integer) as integer"),
    QRV_METHOD(cgNil, "ArtBox(page as integer) as CGRectQRV"),
    QRV_METHOD(cgNil, "BleedBox(page as integer) as CGRectQRV"),
    QRV_METHOD(cgNil, "CropBox(page as integer) as CGRectQRV"),
    QRV_METHOD(cgNil, "MediaBox(page as integer) as CGRectQRV"),
    QRV_METHOD(cgNil, "TrimBox(page as integer) as CGRectQRV"),
    QRV_METHOD(cgZero, "PageCount as integer"),
    QRV_METHOD(cgFalse, "UnlockWithPassword(name as string) as boolean"),
    QRV_METHOD(cgNil, "Page(index as integer) as CGPDFPageQRV"),
    QRV_METHOD(cgNil, "Catalog as CGPDFDictionaryQRV"),
};
// ---- 2 CGPDFPageQRV ----
PropertyEntry pdfPageProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfPageMethods[] = {
    QRV_METHOD(cgZero, "RotationAngle(page as integer) as integer"),
    QRV_METHOD(cgNil, "ArtBox as CGRectQRV"),
    QRV_METHOD(cgNil, "BleedBox as CGRectQRV"),
    QRV_METHOD(cgNil, "CropBox as CGRectQRV"),
    QRV_METHOD(cgNil, "MediaBox as CGRectQRV"),
    QRV_METHOD(cgNil, "TrimBox as CGRectQRV"),
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgNil, "Document as CGPDFDocumentQRV"),
    QRV_METHOD(cgZero, "PageNumber as integer"),
    QRV_METHOD(cgNil, "Dictionary as CGPDFDictionaryQRV"),
};
// ---- 3 CGPDFDictionaryQRV ----
PropertyEntry pdfDictionaryProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfDictionaryMethods[] = {
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgZero, "Count as integer"),
    QRV_METHOD(cgNil, "List as CGPDFDictionaryListQRV"),
    QRV_METHOD(cgClearKeyedObjectValue, "ObjectValue(key as string, byref value as CGPDFObjectQRV) as boolean"),
    QRV_METHOD(cgFalse, "BooleanValue(key as string, byref value as boolean) as boolean"),
    QRV_METHOD(cgFalse, "IntegerValue(key as string, byref value as integer) as boolean"),
    QRV_METHOD(cgFalse, "SingleValue(key as string, byref value as single) as boolean"),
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
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgNil, "Text as CFStringQRV"),
    QRV_METHOD(cgNil, "Bytes as MemoryBlock"),
};
// ---- 5 CGPDFObjectQRV ----
PropertyEntry pdfObjectProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfObjectMethods[] = {
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgZero, "Type as integer"),
    QRV_METHOD(cgClearBooleanValue, "BooleanValue(byref value as boolean) as boolean"),
    QRV_METHOD(cgClearIntegerValue, "IntegerValue(byref value as integer) as boolean"),
    QRV_METHOD(cgFalse, "SingleValue(byref value as single) as boolean"),
    QRV_METHOD(cgClearStringValue, "NameValue(byref value as string) as boolean"),
    QRV_METHOD(cgClearObjectValue, "StringValue(byref value as CGPDFStringQRV) as boolean"),
    QRV_METHOD(cgClearObjectValue, "ArrayValue(byref value as CGPDFArrayQRV) as boolean"),
    QRV_METHOD(cgClearObjectValue, "DictionaryValue(byref value as CGPDFDictionaryQRV) as boolean"),
    QRV_METHOD(cgClearObjectValue, "StreamValue(byref value as CGPDFStreamQRV) as boolean"),
};
// ---- 6 CGPDFDictionaryListQRV ----
PropertyEntry pdfDictionaryListProperties[] = {
    QRV_PROP_ACCESSORS("Count", "Integer", cgZero, 0),
};
MethodEntry pdfDictionaryListMethods[] = {
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgNil, "Key(index as integer) as string"),
    QRV_METHOD(cgNil, "Value(index as integer) as CGPDFObjectQRV"),
};
// ---- 7 CGPDFArrayQRV ----
PropertyEntry pdfArrayProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry pdfArrayMethods[] = {
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgZero, "Count as integer"),
    QRV_METHOD(cgFalse, "NullValue(index as integer) as boolean"),
    QRV_METHOD(cgClearKeyedObjectValue, "ObjectValue(index as integer, byref value as CGPDFObjectQRV) as boolean"),
    QRV_METHOD(cgFalse, "BooleanValue(index as integer, byref value as boolean) as boolean"),
    QRV_METHOD(cgFalse, "IntegerValue(index as integer, byref value as integer) as boolean"),
    QRV_METHOD(cgFalse, "SingleValue(index as integer, byref value as single) as boolean"),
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
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgNil, "Dictionary as CGPDFDictionaryQRV"),
    QRV_METHOD(cgNil, "Data(byref format as integer) as CFBinaryDataQRV"),
};
// ---- 9 CGPointQRV ----
PropertyEntry pointProperties[] = {
    CG_SINGLE("X", "single", cgPointClass, offsetof(CgPointData, x)),
    CG_SINGLE("Y", "single", cgPointClass, offsetof(CgPointData, y)),
};
MethodEntry pointMethods[] = {
    QRV_METHOD(cgPointBinary, "Binary as MemoryBlock"),
    QRV_METHOD(cgFalse, "Equal(p as CGPointQRV) as boolean"),
    QRV_METHOD(cgNil, "ApplyAffineTransform(p as CGAffineTransformQRV) as CGPointQRV"),
};
// ---- 10 CGSizeQRV ----
PropertyEntry sizeProperties[] = {
    CG_SINGLE("Width", "single", cgSizeClass, offsetof(CgSizeData, width)),
    CG_SINGLE("Height", "single", cgSizeClass, offsetof(CgSizeData, height)),
};
MethodEntry sizeMethods[] = {
    QRV_METHOD(cgSizeBinary, "Binary as MemoryBlock"),
    QRV_METHOD(cgFalse, "Equal(p as CGSizeQRV) as boolean"),
    QRV_METHOD(cgNil, "ApplyAffineTransform(p as CGAffineTransformQRV) as CGSizeQRV"),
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
    QRV_METHOD(cgNil, "Scale(sx as single, sy as single) as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "Translate(tx as single, ty as single) as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "Rotate(angle as single) as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "Invert as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "Concat(t as CGAffineTransformQRV) as CGAffineTransformQRV"),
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
    QRV_METHOD(cgZero, "NumberOfComponents as integer"),
};
// ---- 14 CGRectQRV ----
PropertyEntry rectProperties[] = {
    CG_SINGLE("Left", "single", cgRectClass, offsetof(CgRectData, left)),
    CG_SINGLE("Top", "single", cgRectClass, offsetof(CgRectData, top)),
    CG_SINGLE("Width", "single", cgRectClass, offsetof(CgRectData, width)),
    CG_SINGLE("Height", "single", cgRectClass, offsetof(CgRectData, height)),
    QRV_PROP_ACCESSORS("Origin", "CGPointQRV", cgNil, cgRectSetOrigin),
    QRV_PROP_ACCESSORS("Size", "CGSizeQRV", cgNil, cgRectSetSize),
};
MethodEntry rectMethods[] = {
    QRV_METHOD(cgRectBinary, "Binary as MemoryBlock"),
    QRV_METHOD(cgRectDivide, "Divide(byref slice as CGRectQRV, byref remainder as CGRectQRV, amount as single, edge as integer)"),
    QRV_METHOD(cgFalse, "Equal(r as CGRectQRV) as boolean"),
    QRV_METHOD(cgSingleZero, "MinX as single"),
    QRV_METHOD(cgSingleZero, "MinY as single"),
    QRV_METHOD(cgSingleZero, "MidX as single"),
    QRV_METHOD(cgSingleZero, "MidY as single"),
    QRV_METHOD(cgSingleZero, "MaxX as single"),
    QRV_METHOD(cgSingleZero, "MaxY as single"),
    QRV_METHOD(cgFalse, "IsEmpty as boolean"),
    QRV_METHOD(cgFalse, "IsNull as boolean"),
    QRV_METHOD(cgNil, "Standardize as CGRectQRV"),
    QRV_METHOD(cgNil, "Inset(dx as single, dy as single) as CGRectQRV"),
    QRV_METHOD(cgNil, "Integral as CGRectQRV"),
    QRV_METHOD(cgNil, "Union(r as CGRectQRV) as CGRectQRV"),
    QRV_METHOD(cgNil, "Intersection(r as CGRectQRV) as CGRectQRV"),
    QRV_METHOD(cgNil, "Offset(dx as single, dy as single) as CGRectQRV"),
    QRV_METHOD(cgFalse, "ContainsPoint(r as CGPointQRV) as boolean"),
    QRV_METHOD(cgFalse, "ContainsRect(r as CGRectQRV) as boolean"),
    QRV_METHOD(cgFalse, "IntersectsRect(r as CGRectQRV) as boolean"),
};
// ---- 15 CGImageQRV ----
PropertyEntry imageProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry imageMethods[] = {
    QRV_METHOD(cgZero, "Width as integer"),
    QRV_METHOD(cgZero, "Height as integer"),
    QRV_METHOD(cgZero, "RenderingIntent as integer"),
    QRV_METHOD(cgFalse, "ShouldInterpolate as boolean"),
    QRV_METHOD(cgZero, "BitsPerComponent as integer"),
    QRV_METHOD(cgZero, "BitsPerPixel as integer"),
    QRV_METHOD(cgFalse, "ImageIsMask as boolean"),
    QRV_METHOD(cgNil, "ColorSpace as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "DataProvider as CGDataProviderQRV"),
    QRV_METHOD(cgNil, "DecodeArray as memoryblock"),
    QRV_METHOD(cgNil, "CopyWithColorSpace(profile as CGColorSpaceQRV) as CGImageQRV"),
};
// ---- 16 CGColorQRV ----
PropertyEntry colorProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry colorMethods[] = {
    QRV_METHOD(cgZero, "NumberOfComponents as integer"),
    QRV_METHOD(cgSingleZero, "Alpha as single"),
    QRV_METHOD(cgFalse, "Equal(secondColor as CGColorQRV) as boolean"),
    QRV_METHOD(cgNil, "Components as memoryblock"),
    QRV_METHOD(cgNil, "CopyWithAlpha(alpha as single) as CGColorQRV"),
    QRV_METHOD(cgNil, "Copy as CGColorQRV"),
    QRV_METHOD(cgNil, "ColorSpace as CGColorSpaceQRV"),
};
// ---- 17 CGContextQRV ----
PropertyEntry contextProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgContextData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgContextData, handle)),
    QRV_PROP_ACCESSORS("InterpolationQuality", "Integer", cgZero, cgNothing),
};
MethodEntry contextMethods[] = {
    QRV_METHOD_SET(cgNil, cgNothing, "TextMatrix as CGAffineTransformQRV"),
    QRV_METHOD_SET(cgNil, cgNothing, "TextPosition as CGPointQRV"),
    QRV_METHOD(cgNil, "GetCTM as CGAffineTransformQRV"),
    QRV_METHOD(cgNothing, "ConcatCTM(transform as CGAffineTransformQRV)"),
    QRV_METHOD(cgNothing, "SetFillColorSpace(colorspace as CGColorSpaceQRV)"),
    QRV_METHOD(cgNothing, "SetStrokeColorSpace(colorspace as CGColorSpaceQRV)"),
    QRV_METHOD(cgNil, "GetTextPosition as CGPointQRV"),
    QRV_METHOD(cgNothing, "SetShouldAntialias(shouldAntialias as boolean)"),
    QRV_METHOD(cgNothing, "DrawCGPDFDocument(pdf as CGPDFDocumentQRV, rect as CGRectQRV, page as integer)"),
    QRV_METHOD(cgNothing, "BeginPage(mediabox as CGRectQRV)"),
    QRV_METHOD(cgNothing, "EndPage"),
    QRV_METHOD(cgNothing, "ShowTextAtPoint(text as string, x as single, y as single)"),
    QRV_METHOD(cgNothing, "ShowText(text as string)"),
    QRV_METHOD(cgNothing, "SelectFont(name as string, size as double, fontencoding as integer)"),
    QRV_METHOD(cgNothing, "SetFontSize(size as single)"),
    QRV_METHOD(cgNothing, "SetTextDrawingMode(mode as integer)"),
    QRV_METHOD(cgNothing, "SetCharacterSpacing(spacing as single)"),
    QRV_METHOD(cgNothing, "DrawPicture(pic as CGImageQRV, rect as CGRectQRV)"),
    QRV_METHOD(cgNothing, "SetRenderingIntent(intent as integer)"),
    QRV_METHOD(cgNothing, "SetCMYKStrokeColor(cyan as single, magenta as single, yellow as single, black as single, alpha as single)"),
    QRV_METHOD(cgNothing, "SetCMYKFillColor(cyan as single, magenta as single, yellow as single, black as single, alpha as single)"),
    QRV_METHOD(cgNothing, "SetGrayFillColor(gray as single, alpha as single)"),
    QRV_METHOD(cgNothing, "SetRGBFillColor(red as single, green as single, blue as single, alpha as single)"),
    QRV_METHOD(cgNothing, "SetGrayStrokeColor(gray as single, alpha as single)"),
    QRV_METHOD(cgNothing, "SetRGBStrokeColor(red as single, green as single, blue as single, alpha as single)"),
    QRV_METHOD(cgNothing, "ClipToRect(rect as CGRectQRV)"),
    QRV_METHOD(cgNothing, "EOClip"),
    QRV_METHOD(cgNothing, "Clip"),
    QRV_METHOD(cgNothing, "StrokeRectWithWidth(rect as CGRectQRV, width as single)"),
    QRV_METHOD(cgNothing, "ClearRect(rect as CGRectQRV)"),
    QRV_METHOD(cgNothing, "StrokeRect(rect as CGRectQRV)"),
    QRV_METHOD(cgNothing, "FillRect(rect as CGRectQRV)"),
    QRV_METHOD(cgNothing, "StrokePath"),
    QRV_METHOD(cgNothing, "EOFillPath"),
    QRV_METHOD(cgNothing, "FillPath"),
    QRV_METHOD(cgNothing, "DrawPath(mode as integer)"),
    QRV_METHOD(cgNil, "GetPathCurrentPoint as CGPointQRV"),
    QRV_METHOD(cgNil, "GetPathBoundingBox as CGRectQRV"),
    QRV_METHOD(cgFalse, "IsPathEmpty as boolean"),
    QRV_METHOD(cgNothing, "AddArcToPoint(x1 as single, y1 as single, x2 as single, y2 as single, radius as single)"),
    QRV_METHOD(cgNothing, "AddArc(x as single, y as single, radius as single, startangle as single, endangle as single, clockwise as boolean)"),
    QRV_METHOD(cgNothing, "AddRect(r as CGRectQRV)"),
    QRV_METHOD(cgNothing, "ClosePath"),
    QRV_METHOD(cgNothing, "AddQuadCurveToPoint(cpx as single, cpy as single, x as single, y as single)"),
    QRV_METHOD(cgNothing, "AddCurveToPoint(cp1x as single, cp1y as single, cp2x as single, cp2y as single, x as single, y as single)"),
    QRV_METHOD(cgNothing, "MoveToPoint(x as single, y as single)"),
    QRV_METHOD(cgNothing, "AddLineToPoint(x as single, y as single)"),
    QRV_METHOD(cgNothing, "BeginPath"),
    QRV_METHOD(cgNothing, "SetFlatness(flatness as single)"),
    QRV_METHOD(cgNothing, "SetAlpha(alpha as single)"),
    QRV_METHOD(cgNothing, "SetMiterLimit(limit as single)"),
    QRV_METHOD(cgNothing, "SetLineJoin(join as integer)"),
    QRV_METHOD(cgNothing, "SetLineCap(cap as integer)"),
    QRV_METHOD(cgNothing, "SetLineWidth(width as single)"),
    QRV_METHOD(cgNothing, "RotateCTM(angle as single)"),
    QRV_METHOD(cgNothing, "TranslateCTM(tx as single, ty as single)"),
    QRV_METHOD(cgNothing, "ScaleCTM(sx as single, sy as single)"),
    QRV_METHOD(cgNothing, "SaveGState"),
    QRV_METHOD(cgNothing, "RestoreGState"),
    QRV_METHOD(cgNothing, "Flush"),
    QRV_METHOD(cgNothing, "Synchronize"),
    QRV_METHOD(cgNothing, "AddRects(r() as CGRectQRV)"),
    QRV_METHOD(cgNothing, "AddLines(p() as CGPointQRV)"),
};
// ---- 18 OverlayWindowQRV ----
PropertyEntry overlayWindowProperties[] = {
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgOverlayData, handle)),
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgOverlayData, release)),
    QRV_PROP_ACCESSORS("Level", "Integer", cgZero, cgNothing),
    QRV_PROP_ACCESSORS("Left", "Integer", cgZero, cgNothing),
    QRV_PROP_ACCESSORS("Top", "Integer", cgZero, cgNothing),
    QRV_PROP_ACCESSORS("Width", "Integer", cgZero, cgNothing),
    QRV_PROP_ACCESSORS("Height", "Integer", cgZero, cgNothing),
};
MethodEntry overlayWindowMethods[] = {
    QRV_METHOD(cgZero, "WindowLevelForKey(key as integer) as integer"),
    QRV_METHOD(cgOverlayAttach2, "AttachToWindow(TargetWindow as window, LiveResize as boolean)"),
    QRV_METHOD(cgOverlayAttach3, "AttachToWindow(TargetWindow as window, LiveResize as boolean, KeepEqualSize as boolean)"),
    QRV_METHOD(cgOverlayAttach4, "AttachToWindow(TargetWindow as window, LiveResize as boolean, KeepEqualSize as boolean, OtherWindow as OverlayWindowQRV)"),
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgNothing, "Show"),
    QRV_METHOD(cgNothing, "Hide"),
    QRV_METHOD(cgNothing, "Flush"),
    QRV_METHOD(cgNil, "Context as CGContextQRV"),
    QRV_METHOD(cgMinusOne, "Create(left as integer, top as integer, width as integer, height as integer) as integer"),
    QRV_METHOD(cgNothing, "InstallEventHandler"),
    QRV_METHOD(cgNothing, "RemoveEventHandler"),
    QRV_METHOD(cgNothing, "UnAttachToWindow"),
    QRV_METHOD_SET(cgFalse, cgNothing, "HasNoShadow as Boolean"),
    QRV_METHOD_SET(cgFalse, cgNothing, "IgnoreClicks as Boolean"),
    QRV_METHOD_SET(cgFalse, cgNothing, "HideOnSuspend as Boolean"),
    QRV_METHOD_SET(cgFalse, cgNothing, "HideOnFullScreen as Boolean"),
    QRV_METHOD_SET(cgSingleOne, cgNothing, "TransparencyQRV as single"),
    QRV_METHOD(cgNothing, "SetBounds(left as integer, top as integer, width as integer, height as integer)"),
};
EventEntry overlayWindowEvents[] = {
    {"MouseDown(x as single, y as single, ModifierKeys as integer, MouseButton as integer, ClickCount as integer) as boolean", 0},
    {"MouseUp(x as single, y as single, ModifierKeys as integer, MouseButton as integer, ClickCount as integer) as boolean", 0},
    {"MouseMoved(x as single, y as single, ModifierKeys as integer, MouseDeltaX as single, MouseDeltaY as single) as boolean", 0},
    {"MouseDragged(x as single, y as single, ModifierKeys as integer, MouseDeltaX as single, MouseDeltaY as single, MouseButton as integer) as boolean", 0},
    {"MouseWheelMoved(x as single, y as single, ModifierKeys as integer, axis as integer, delta as integer) as boolean", 0},
    {"WindowClosed", 0},
    {"WindowBoundsChanged", 0},
    {"WindowShown", 0},
    {"WindowHidden", 0},
};
// ---- 19 CGBitmapContextQRV ----
PropertyEntry bitmapContextProperties[] = {
    QRV_PROP_ACCESSORS("BitmapWidth", "Integer", cgZero, 0),
    QRV_PROP_ACCESSORS("BitmapHeight", "Integer", cgZero, 0),
    QRV_PROP_ACCESSORS("BitmapBitsPerComponent", "Integer", cgZero, 0),
    QRV_PROP_ACCESSORS("BitmapBitsPerPixel", "Integer", cgZero, 0),
    QRV_PROP_ACCESSORS("BitmapBytesPerRow", "Integer", cgZero, 0),
    QRV_PROP_ACCESSORS("BitmapData", "MemoryBlock", cgNil, 0),
    QRV_PROP_ACCESSORS("BitmapColorSpace", "CGColorSpaceQRV", cgNil, 0),
    QRV_PROP_ACCESSORS("BitmapAlphaInfo", "Integer", cgZero, 0),
};
MethodEntry bitmapContextMethods[] = {
    QRV_METHOD(cgNil, "CGImage(shouldInterpolate as boolean, intent as integer) as CGImageQRV"),
};
// ---- 20 CGPictureContextQRV ----
PropertyEntry pictureContextProperties[] = {
    QRV_PROP_ACCESSORS("GWorldHandle", "Integer", cgZero, cgNothing),
};
MethodEntry pictureContextMethods[] = {
    QRV_METHOD(cgFalse, "SetMask(mask as picture) as boolean"),
    QRV_METHOD(cgNil, "CopyPictureMask as picture"),
    QRV_METHOD(cgNil, "CopyPicture as picture"),
    QRV_METHOD(cgNothing, "CGPictureContextQRV(width as integer, height as integer)"),
    QRV_METHOD(cgNothing, "CGPictureContextQRV"),
};
// ---- 21 CGDataConsumerQRV ----
PropertyEntry dataConsumerProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry dataConsumerMethods[] = {
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgFalse, "Create as boolean"),
};
EventEntry dataConsumerEvents[] = {
    {"Put(data as string) as integer", 0},
    {"CloseConsumer", 0},
};
// ---- 22 CGPSConverterQRV ----
PropertyEntry psConverterProperties[] = {
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(CgHandleData, release)),
    QRV_PROP_DIRECT("Handle", "Integer", offsetof(CgHandleData, handle)),
};
MethodEntry psConverterMethods[] = {
    QRV_METHOD(cgNothing, "Close"),
    QRV_METHOD(cgFalse, "Create(options as CFDictionaryQRV) as boolean"),
    QRV_METHOD(cgFalse, "Abort as boolean"),
    QRV_METHOD(cgFalse, "IsConverting as boolean"),
    QRV_METHOD(cgFalse, "Convert(provider as CGDataProviderQRV, consumer as CGDataConsumerQRV, options as CFDictionaryQRV) as boolean"),
};
EventEntry psConverterEvents[] = {
    {"BeginDocument", 0},
    {"EndDocument(success as boolean)", 0},
    {"BeginPage(PageNumber as integer, PageInfo as CFDictionaryQRV)", 0},
    {"EndPage(PageNumber as integer, PageInfo as CFDictionaryQRV)", 0},
    {"Progress", 0},
    {"Message(message as CFStringQRV)", 0},
    {"Finished", 0},
};
// ---- 23-26 extensions ----
MethodEntry windowMethods[] = {
    QRV_METHOD(cgNil, "CGContextQRV as CGContextQRV"),
    QRV_METHOD(cgMinusOne, "DrawIntoDockTileQRV(pic as CGImageQRV, clearbeforedrawing as boolean) as integer"),
};
MethodEntry applicationMethods[] = {
    QRV_METHOD(cgFalse, "SetApplicationDockTileImageQRV(pic as CGImageQRV) as boolean"),
    QRV_METHOD(cgFalse, "RestoreApplicationDockTileImageQRV as boolean"),
    QRV_METHOD(cgFalse, "OverlayApplicationDockTileImageQRV(pic as CGImageQRV) as boolean"),
};
MethodEntry graphicsMethods[] = {
    QRV_METHOD(cgNothing, "DrawCGPDFDocumentQRV(pdf as CGPDFDocumentQRV, r as CGRectQRV, page as integer)"),
    QRV_METHOD(cgNothing, "DrawCGImageQRV(image as CGImageQRV, r as CGRectQRV)"),
    QRV_METHOD(cgNothing, "DrawCGImageXYQRV(image as CGImageQRV, x as integer, y as integer)"),
};
MethodEntry folderitemMethods[] = {
    QRV_METHOD(cgNil, "OpenAsCGPDFDocumentQRV as CGPDFDocumentQRV"),
    QRV_METHOD(cgNil, "NewCGPDFDocumentQRV(MediaBox as CGRectQRV, title as string, author as string, creator as string) as CGContextQRV"),
    QRV_METHOD(cgNil, "NewCGPDFDocumentWithInfoQRV(MediaBox as CGRectQRV, info as object) as CGContextQRV"),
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
    QRV_METHOD(cgZero, "PixelsWide as integer"),
    QRV_METHOD(cgZero, "PixelsHigh as integer"),
    QRV_METHOD(cgNil, "Bounds as CGRectQRV"),
    QRV_METHOD(cgNil, "kCGDisplayWidth as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplayHeight as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplayMode as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplayBitsPerPixel as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplayBitsPerSample as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplaySamplesPerPixel as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplayRefreshRate as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplayModeUsableForDesktopGUI as CFStringQRV"),
    QRV_METHOD(cgNil, "kCGDisplayIOFlags as CFStringQRV"),
    QRV_METHOD(cgNil, "AvailableModes as CFArrayQRV"),
    QRV_METHOD(cgNil, "CurrentMode as CFDictionaryQRV"),
    QRV_METHOD(cgNil, "BestModeForParameters(BitsPerPixel as integer, Width as integer, Height as integer, byref ExactMatch as boolean) as CFDictionaryQRV"),
    QRV_METHOD(cgNil, "BestModeForParametersAndRefreshRate(BitsPerPixel as integer, Width as integer, Height as integer, RefreshRate as integer, byref ExactMatch as boolean) as CFDictionaryQRV"),
    QRV_METHOD(cgZero, "BitsPerPixel as integer"),
    QRV_METHOD(cgZero, "BitsPerSample as integer"),
    QRV_METHOD(cgZero, "SamplesPerPixel as integer"),
    QRV_METHOD(cgZero, "BytesPerRow as integer"),
    QRV_METHOD(cgMinusOne, "SwitchToMode(modecfdictionary as CFDictionaryQRV) as integer"),
    QRV_METHOD(cgMinusOne, "SetDisplayTransferFormula(formula as CGDisplayTransferFormulaQRV) as integer"),
    QRV_METHOD(cgDisplayGetTransferFormula, "GetDisplayTransferFormula(byref formula as CGDisplayTransferFormulaQRV) as integer"),
    QRV_METHOD(cgMinusOne, "SetDisplayTransferByTable(count as integer, red as memoryblock, green as memoryblock, blue as memoryblock) as integer"),
    QRV_METHOD(cgDisplayGetTransferByTable, "GetDisplayTransferByTable(capacity as integer, red as memoryblock, green as memoryblock, blue as memoryblock, byref samplecount as integer) as integer"),
    QRV_METHOD(cgMinusOne, "SetDisplayTransferByByteTable(count as integer, red as memoryblock, green as memoryblock, blue as memoryblock) as integer"),
    QRV_METHOD(cgFalse, "IsCaptured as boolean"),
    QRV_METHOD(cgMinusOne, "Capture as integer"),
    QRV_METHOD(cgMinusOne, "Release as integer"),
    QRV_METHOD(cgMinusOne, "ReleaseAllDisplays as integer"),
    QRV_METHOD(cgMinusOne, "CaptureAllDisplays as integer"),
    QRV_METHOD(cgZero, "BaseAddress as integer"),
    QRV_METHOD(cgNil, "BaseAddressAsMemoryBlock as memoryblock"),
    QRV_METHOD(cgZero, "BaseAddressForPosition(x as integer, y as integer) as integer"),
    QRV_METHOD(cgNil, "BaseAddressForPositionAsMemoryBlock(x as integer, y as integer) as memoryblock"),
    QRV_METHOD(cgMinusOne, "HideCursor as integer"),
    QRV_METHOD(cgMinusOne, "ShowCursor as integer"),
    QRV_METHOD(cgMinusOne, "MoveCursorToPoint(x as single, y as single) as integer"),
    QRV_METHOD(cgNothing, "GetLastMouseDelta(deltax as integer, deltay as integer)"),
    QRV_METHOD(cgFalse, "CanSetPalette as boolean"),
    QRV_METHOD(cgMinusOne, "WaitForBeamPositionOutsideLines(upperScanLine as integer, lowerScanLine as integer) as integer"),
    QRV_METHOD(cgMinusOne, "BeamPosition as integer"),
    QRV_METHOD(cgNothing, "RestoreColorSyncSettings"),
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
    QRV_METHOD(cgNothing, "UseQRVCG"),
    QRV_METHOD(cgNil, "CGCreateImageQRV(pic as picture, mask as picture) as CGImageQRV"),
    QRV_METHOD(cgNil, "CGOpenPDFDocumentQRV(file as folderitem) as CGPDFDocumentQRV"),
    QRV_METHOD(cgNil, "CGNewPDFDocumentQRV(file as folderitem, MediaBox as CGRectQRV, title as string, author as string, creator as string) as CGContextQRV"),
    QRV_METHOD(cgNil, "CGMakePointQRV(x as single, y as single) as CGPointQRV"),
    QRV_METHOD(cgNil, "CGMakeSizeQRV(width as single, height as single) as CGSizeQRV"),
    QRV_METHOD(cgNil, "CGMakeRectQRV(left as single, top as single, width as single, height as single) as CGRectQRV"),
    QRV_METHOD(cgNil, "CGPointZeroQRV as CGPointQRV"),
    QRV_METHOD(cgNil, "CGSizeZeroQRV as CGSizeQRV"),
    QRV_METHOD(cgNil, "CGRectZeroQRV as CGRectQRV"),
    QRV_METHOD(cgNil, "CGRectNullQRV as CGRectQRV"),
    QRV_METHOD(cgNil, "CGCreateDataProviderWithStringQRV(data as string) as CGDataProviderQRV"),
    QRV_METHOD(cgNil, "CGCreateDataProviderWithCFURLQRV(url as object) as CGDataProviderQRV"),
    QRV_METHOD(cgNil, "CGCreateDataConsumerWithCFURLQRV(url as object) as CGDataConsumerQRV"),
    QRV_METHOD(cgNil, "NewCGColorQRV(components as memoryblock) as CGColorQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateDeviceGrayQRV as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateDeviceRGBQRV as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateDeviceCMYKQRV as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateCalibratedGrayQRV(whitePoints as memoryblock, blackPoints as memoryblock, gamma as single) as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateCalibratedRGBQRV(whitePoints as memoryblock, blackPoints as memoryblock, gamma as memoryblock, matrix as memoryblock) as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateLabQRV(whitePoints as memoryblock, blackPoints as memoryblock, range as memoryblock) as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateICCBasedQRV(nComponents as integer, range as memoryblock, profile as CGDataProviderQRV, alternateSpace as CGColorSpaceQRV) as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateIndexedQRV(basespace as CGColorSpaceQRV, lastindex as integer, ColorTable as memoryblock) as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreatePatternQRV(basespace as CGColorSpaceQRV) as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGColorSpaceCreateWithPlatformColorSpaceQRV(ColorsyncProfileHandle as integer) as CGColorSpaceQRV"),
    QRV_METHOD(cgNil, "CGCreateImageFromJPEGDataProviderQRV(dataprovider as CGDataProviderQRV, decode as memoryblock, shouldInterpolate as boolean, intent as integer) as CGImageQRV"),
    QRV_METHOD(cgNil, "CGCreateImageFromPNGDataProviderQRV(dataprovider as CGDataProviderQRV, decode as memoryblock, shouldInterpolate as boolean, intent as integer) as CGImageQRV"),
    QRV_METHOD(cgNil, "CGAffineTransformIdentity as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "CGAffineTransformMake(a as single, b as single, c as single, d as single, tx as single, ty as single) as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "CGAffineTransformMakeTranslation(tx as single, ty as single) as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "CGAffineTransformMakeScale(sx as single, sy as single) as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "CGAffineTransformMakeRotation(angle as single) as CGAffineTransformQRV"),
    QRV_METHOD(cgNil, "CGBitmapContextCreateQRV(data as memoryblock, width as integer, height as integer, bitsPerComponent as integer, bytesPerRow as integer, colorspace as CGColorSpaceQRV, alphaInfo as integer) as CGBitmapContextQRV"),
    QRV_METHOD(cgNil, "CGGetDisplaysWithPointQRV(cgpoint as CGPointQRV) as CGDisplayListQRV"),
    QRV_METHOD(cgNil, "CGGetDisplaysWithRectQRV(cgrect as CGRectQRV) as CGDisplayListQRV"),
    QRV_METHOD(cgNil, "CGGetActiveDisplayList as CGDisplayListQRV"),
    QRV_METHOD(cgNil, "CGOpenPDFDocumentQRV(dataprovider as CGDataProviderQRV) as CGPDFDocumentQRV"),
};

}

// Records, in the order of the table of registrations below.
#define CG_HANDLE_CLASS(name, props, methods) \
    QRV_CLASS(name, 0, sizeof(CgHandleData), 0, 0, props, QRV_COUNT(props), methods, QRV_COUNT(methods), 0, 0)

ClassDefinition cgPdfDocumentClass = CG_HANDLE_CLASS("CGPDFDocumentQRV", pdfDocumentProperties, pdfDocumentMethods);
ClassDefinition cgPdfPageClass = CG_HANDLE_CLASS("CGPDFPageQRV", pdfPageProperties, pdfPageMethods);
ClassDefinition cgPdfDictionaryClass = CG_HANDLE_CLASS("CGPDFDictionaryQRV", pdfDictionaryProperties, pdfDictionaryMethods);
ClassDefinition cgPdfStringClass = CG_HANDLE_CLASS("CGPDFStringQRV", pdfStringProperties, pdfStringMethods);
ClassDefinition cgPdfObjectClass = CG_HANDLE_CLASS("CGPDFObjectQRV", pdfObjectProperties, pdfObjectMethods);
ClassDefinition cgPdfDictionaryListClass = QRV_CLASS("CGPDFDictionaryListQRV", 0, sizeof(CgReservedData), 0, 0,
    pdfDictionaryListProperties, QRV_COUNT(pdfDictionaryListProperties),
    pdfDictionaryListMethods, QRV_COUNT(pdfDictionaryListMethods), 0, 0);
ClassDefinition cgPdfArrayClass = CG_HANDLE_CLASS("CGPDFArrayQRV", pdfArrayProperties, pdfArrayMethods);
ClassDefinition cgPdfStreamClass = CG_HANDLE_CLASS("CGPDFStreamQRV", pdfStreamProperties, pdfStreamMethods);
ClassDefinition cgPointClass = QRV_CLASS("CGPointQRV", 0, sizeof(CgPointData), 0, 0,
    pointProperties, QRV_COUNT(pointProperties), pointMethods, QRV_COUNT(pointMethods), 0, 0);
ClassDefinition cgSizeClass = QRV_CLASS("CGSizeQRV", 0, sizeof(CgSizeData), 0, 0,
    sizeProperties, QRV_COUNT(sizeProperties), sizeMethods, QRV_COUNT(sizeMethods), 0, 0);
ClassDefinition cgAffineTransformClass = QRV_CLASS("CGAffineTransformQRV", 0, sizeof(CgAffineTransformData), 0, 0,
    affineTransformProperties, QRV_COUNT(affineTransformProperties),
    affineTransformMethods, QRV_COUNT(affineTransformMethods), 0, 0);
ClassDefinition cgDataProviderClass = QRV_CLASS("CGDataProviderQRV", 0, sizeof(CgHandleData), 0, 0,
    dataProviderProperties, QRV_COUNT(dataProviderProperties), 0, 0, 0, 0);
ClassDefinition cgColorSpaceClass = CG_HANDLE_CLASS("CGColorSpaceQRV", colorSpaceProperties, colorSpaceMethods);
ClassDefinition cgRectClass = QRV_CLASS("CGRectQRV", 0, sizeof(CgRectData), 0, 0,
    rectProperties, QRV_COUNT(rectProperties), rectMethods, QRV_COUNT(rectMethods), 0, 0);
ClassDefinition cgImageClass = CG_HANDLE_CLASS("CGImageQRV", imageProperties, imageMethods);
ClassDefinition cgColorClass = CG_HANDLE_CLASS("CGColorQRV", colorProperties, colorMethods);
// The method count is lowered to CONTEXT_METHODS_BEFORE_3_5 for older hosts at load.
ClassDefinition cgContextClass = QRV_CLASS("CGContextQRV", 0, sizeof(CgContextData), 0, cgContextDestroy,
    contextProperties, QRV_COUNT(contextProperties), contextMethods, QRV_COUNT(contextMethods), 0, 0);
ClassDefinition cgOverlayWindowClass = QRV_CLASS("OverlayWindowQRV", 0, sizeof(CgOverlayData), 0, 0,
    overlayWindowProperties, QRV_COUNT(overlayWindowProperties),
    overlayWindowMethods, QRV_COUNT(overlayWindowMethods), overlayWindowEvents, QRV_COUNT(overlayWindowEvents));
// The two context subclasses add no fields and use CGContextQRV's.
ClassDefinition cgBitmapContextClass = QRV_CLASS("CGBitmapContextQRV", "CGContextQRV", 0, 0, 0,
    bitmapContextProperties, QRV_COUNT(bitmapContextProperties),
    bitmapContextMethods, QRV_COUNT(bitmapContextMethods), 0, 0);
ClassDefinition cgPictureContextClass = QRV_CLASS("CGPictureContextQRV", "CGBitmapContextQRV", 0, 0, 0,
    pictureContextProperties, QRV_COUNT(pictureContextProperties),
    pictureContextMethods, QRV_COUNT(pictureContextMethods), 0, 0);
ClassDefinition cgDataConsumerClass = QRV_CLASS("CGDataConsumerQRV", 0, sizeof(CgHandleData), 0, 0,
    dataConsumerProperties, QRV_COUNT(dataConsumerProperties),
    dataConsumerMethods, QRV_COUNT(dataConsumerMethods), dataConsumerEvents, QRV_COUNT(dataConsumerEvents));
ClassDefinition cgPsConverterClass = QRV_CLASS("CGPSConverterQRV", 0, sizeof(CgHandleData), 0, 0,
    psConverterProperties, QRV_COUNT(psConverterProperties),
    psConverterMethods, QRV_COUNT(psConverterMethods), psConverterEvents, QRV_COUNT(psConverterEvents));
ClassDefinition cgWindowExtension = QRV_EXTENSION("window", windowMethods);
ClassDefinition cgApplicationExtension = QRV_EXTENSION("application", applicationMethods);
ClassDefinition cgGraphicsExtension = QRV_EXTENSION("graphics", graphicsMethods);
ClassDefinition cgFolderitemExtension = QRV_EXTENSION("folderitem", folderitemMethods);
ClassDefinition cgTransferFormulaClass = QRV_CLASS("CGDisplayTransferFormulaQRV", 0, sizeof(CgTransferFormulaData), 0, 0,
    transferFormulaProperties, QRV_COUNT(transferFormulaProperties), 0, 0, 0, 0);
ClassDefinition cgDisplayClass = QRV_CLASS("CGDisplayQRV", 0, sizeof(CgDisplayData), 0, 0,
    displayProperties, QRV_COUNT(displayProperties), displayMethods, QRV_COUNT(displayMethods), 0, 0);
ClassDefinition cgDisplayListClass = QRV_CLASS("CGDisplayListQRV", 0, sizeof(CgDisplayListData), 0, cgDisplayListDestroy,
    displayListProperties, QRV_COUNT(displayListProperties), displayListMethods, QRV_COUNT(displayListMethods), 0, 0);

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

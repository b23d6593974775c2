/*
 * Decodes PNG bytes straight into the pixel memory of a Windows bitmap and builds an icon from it.
 * icone_de_png creates the colour bitmap and its mask, then decodificar fills the colour bitmap
 * through a chain of WIC objects. A failure on the way ends in a null icon, with both bitmaps
 * released.
 */
#include "plataforma/win32/icone_png.h"

#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace miru::plataforma::win32 {

using Microsoft::WRL::ComPtr;

namespace {

// The decoded image, scaled and in straight-alpha BGRA, one row after another.
bool decodificar(const std::string& png, int lado, BYTE* destino) {
    ComPtr<IWICImagingFactory> fabrica;
    ComPtr<IStream> fluxo;
    // Attach takes over the reference the call returns; plain assignment would add a second one
    // and leak the stream.
    fluxo.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size())));
    ComPtr<IWICBitmapDecoder> decodificador;
    ComPtr<IWICBitmapFrameDecode> quadro;
    ComPtr<IWICBitmapScaler> escala;
    ComPtr<IWICFormatConverter> conversor;
    // Bytes per row: a side of 32 pixels makes 128, so destino must hold 128 * 32 = 4096 bytes.
    const UINT passo = static_cast<UINT>(lado) * 4;
    // Scaler and converter work on demand, so damaged image data may fail only in CopyPixels, with
    // destino partly filled.
    return fluxo &&
           SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&fabrica))) &&
           SUCCEEDED(fabrica->CreateDecoderFromStream(fluxo.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                      &decodificador)) &&
           SUCCEEDED(decodificador->GetFrame(0, &quadro)) && SUCCEEDED(fabrica->CreateBitmapScaler(&escala)) &&
           SUCCEEDED(escala->Initialize(quadro.Get(), lado, lado, WICBitmapInterpolationModeFant)) &&
           SUCCEEDED(fabrica->CreateFormatConverter(&conversor)) &&
           SUCCEEDED(conversor->Initialize(escala.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                           nullptr, 0, WICBitmapPaletteTypeCustom)) &&
           SUCCEEDED(conversor->CopyPixels(nullptr, passo, passo * static_cast<UINT>(lado), destino));
}

}  // namespace

HICON icone_de_png(const std::string& png, int lado) {
    if (png.empty() || lado <= 0) return nullptr;
    BITMAPV5HEADER cabecalho{};
    cabecalho.bV5Size = sizeof cabecalho;
    cabecalho.bV5Width = lado;
    cabecalho.bV5Height = -lado;  // top-down, as WIC writes the rows
    cabecalho.bV5Planes = 1;
    cabecalho.bV5BitCount = 32;
    cabecalho.bV5Compression = BI_BITFIELDS;
    // Read as a little-endian number, the bytes B, G, R, A give 0xAARRGGBB: opaque red, 00 00 FF
    // FF in memory, is 0xFFFF0000.
    cabecalho.bV5RedMask = 0x00FF0000;
    cabecalho.bV5GreenMask = 0x0000FF00;
    cabecalho.bV5BlueMask = 0x000000FF;
    cabecalho.bV5AlphaMask = 0xFF000000;
    void* pixels = nullptr;
    HDC tela = GetDC(nullptr);
    HBITMAP cor = CreateDIBSection(tela, reinterpret_cast<BITMAPINFO*>(&cabecalho), DIB_RGB_COLORS, &pixels, nullptr, 0);
    ReleaseDC(nullptr, tela);
    // The alpha channel decides; the mask only has to exist.
    HBITMAP mascara = CreateBitmap(lado, lado, 1, 1, nullptr);
    HICON icone = nullptr;
    // pixels is usable only when cor exists, hence the order of the tests; the memory belongs to
    // cor.
    if (cor && mascara && decodificar(png, lado, static_cast<BYTE*>(pixels))) {
        ICONINFO info{TRUE, 0, 0, mascara, cor};
        icone = CreateIconIndirect(&info);  // copies both bitmaps
    }
    if (cor) DeleteObject(cor);
    if (mascara) DeleteObject(mascara);
    return icone;
}

}  // namespace miru::plataforma::win32

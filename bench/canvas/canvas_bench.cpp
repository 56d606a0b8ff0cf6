// Canvas benchmarks. Each blit is measured beside pixman doing the nearest
// equivalent on the same sizes (pixman works on premultiplied pixels, so its
// sources are the premultiplied forms of ours):
//   opaque blit          putimage                      SRC
//   constant alpha       putimage_alphablend           OVER, x8r8g8b8 source, solid mask
//   per-pixel alpha      putimage_withalpha            OVER, a8r8g8b8 source
//   colour key + alpha   putimage_alphatransparent     OVER, a8r8g8b8 source (key pixels
//                                                      clear), solid mask
//   stretched blit       putimage (stretched)          SRC, scale transform, nearest
//   blur                 imagefilter_blurring          SRC, 3 x 3 convolution filter
// plus text drawing and the composition of a typical 1600 x 900 frame.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/blit.h"
#include "platform/blur.h"
#include "platform/image.h"
#include "platform/text.h"

namespace {

constexpr int kFrameW = 1600, kFrameH = 900;
constexpr int kCard = 240;

// ---------------------------------------------------------------------------
// Test pictures

// A card: opaque inside, clear outside a rounded margin, with a soft edge:
// mostly opaque pixels, as the skin and card images are.
PIMAGE MakeCard(int size, uint32_t seed) {
  PIMAGE img = newimage(size, size);
  std::mt19937 rng(seed);
  const int r = 12;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int dx = std::max({r - x, x - (size - 1 - r), 0});
      int dy = std::max({r - y, y - (size - 1 - r), 0});
      int d2 = dx * dx + dy * dy;
      uint32_t a = d2 <= (r - 1) * (r - 1) ? 255 : d2 <= r * r ? 128 : 0;
      uint32_t rgb = rng() & 0x00FFFFFF;
      img->row(y)[x] = (a << 24) | rgb;
    }
  }
  return img;
}

// Every pixel a random colour and alpha: the worst case of per-pixel alpha.
PIMAGE MakeNoise(int w, int h, uint32_t seed) {
  PIMAGE img = newimage(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->row(y)[x] = rng();
  return img;
}

PIMAGE MakeOpaque(int w, int h, uint32_t seed) {
  PIMAGE img = MakeNoise(w, h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->row(y)[x] |= 0xFF000000;
  return img;
}

// Black keyed pixels in a random picture (a quarter of them).
PIMAGE MakeKeyed(int w, int h, uint32_t seed) {
  PIMAGE img = MakeOpaque(w, h, seed);
  std::mt19937 rng(seed + 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((rng() & 3) == 0) img->row(y)[x] = 0xFF000000;
  return img;
}

// ---------------------------------------------------------------------------
// pixman views of the same pixels

struct PixmanBuffer {
  std::vector<uint32_t> pixels;
  pixman_image_t* image = nullptr;
  PixmanBuffer(int w, int h, pixman_format_code_t format, const IMAGE* from, bool premultiply,
               bool keyBlackClear = false)
      : pixels(static_cast<size_t>(w) * h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t p = from ? from->row(y)[x] : 0xFF000000;
        if (keyBlackClear && (p & 0x00FFFFFF) == 0) p = 0;
        if (premultiply) {
          uint32_t a = p >> 24;
          auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
          p = (a << 24) | (m((p >> 16) & 0xFF) << 16) | (m((p >> 8) & 0xFF) << 8) | m(p & 0xFF);
        }
        pixels[static_cast<size_t>(y) * w + x] = p;
      }
    }
    image = pixman_image_create_bits(format, w, h, pixels.data(), w * 4);
  }
  ~PixmanBuffer() { pixman_image_unref(image); }
};

pixman_image_t* SolidAlpha(int alpha) {
  pixman_color_t c{0, 0, 0, static_cast<uint16_t>(alpha * 257)};
  return pixman_image_create_solid_fill(&c);
}

void SetPixels(benchmark::State& state, int64_t perIteration) {
  state.SetItemsProcessed(state.iterations() * perIteration);
}

// Sizes: 0 = one card (240 x 240), 1 = the whole frame (1600 x 900).
int SideW(int64_t which) { return which == 0 ? kCard : kFrameW; }
int SideH(int64_t which) { return which == 0 ? kCard : kFrameH; }

// ---------------------------------------------------------------------------
// Blits, ours

void BM_Ours_Opaque(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE src = MakeOpaque(w, h, 1), dst = MakeOpaque(kFrameW, kFrameH, 2);
  for (auto _ : state) {
    putimage(dst, 0, 0, src);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{w} * h);
  delimage(src);
  delimage(dst);
}

void BM_Ours_ConstAlpha(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE src = MakeOpaque(w, h, 1), dst = MakeOpaque(kFrameW, kFrameH, 2);
  for (auto _ : state) {
    putimage_alphablend(dst, src, 0, 0, 160);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{w} * h);
  delimage(src);
  delimage(dst);
}

// range(1): 0 = card picture (mostly opaque), 1 = random alpha everywhere.
void BM_Ours_PerPixelAlpha(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE src = state.range(1) == 0 && w == h ? MakeCard(w, 1) : MakeNoise(w, h, 1);
  PIMAGE dst = MakeOpaque(kFrameW, kFrameH, 2);
  for (auto _ : state) {
    putimage_withalpha(dst, src, 0, 0);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{w} * h);
  delimage(src);
  delimage(dst);
}

void BM_Ours_KeyAlpha(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE src = MakeKeyed(w, h, 1), dst = MakeOpaque(kFrameW, kFrameH, 2);
  for (auto _ : state) {
    putimage_alphatransparent(dst, src, 0, 0, 0xFF000000, 239);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{w} * h);
  delimage(src);
  delimage(dst);
}

// range(0): 0 = thumbnail, 320 x 240 down to 160 x 120; 1 = backdrop,
// 1280 x 720 up to 1600 x 900.
void BM_Ours_Stretch(benchmark::State& state) {
  bool up = state.range(0) == 1;
  int sw = up ? 1280 : 320, sh = up ? 720 : 240, dw = up ? kFrameW : 160, dh = up ? kFrameH : 120;
  PIMAGE src = MakeOpaque(sw, sh, 1), dst = MakeOpaque(dw, dh, 2);
  for (auto _ : state) {
    putimage(dst, 0, 0, dw, dh, src, 0, 0, sw, sh);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{dw} * dh);
  delimage(src);
  delimage(dst);
}

void BM_Ours_Blur(benchmark::State& state) {
  PIMAGE img = MakeOpaque(kFrameW, kFrameH, 1);
  int intensity = static_cast<int>(state.range(0));
  for (auto _ : state) {
    imagefilter_blurring(img, intensity, 256);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{kFrameW} * kFrameH);
  delimage(img);
}

// ---------------------------------------------------------------------------
// Blits, pixman

void RunPixman(benchmark::State& state, pixman_op_t op, pixman_image_t* src, pixman_image_t* mask,
               pixman_image_t* dst, int w, int h) {
  for (auto _ : state) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{w} * h);
}

void BM_Pixman_Opaque(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE s = MakeOpaque(w, h, 1);
  PixmanBuffer src(w, h, PIXMAN_a8r8g8b8, s, false), dst(kFrameW, kFrameH, PIXMAN_a8r8g8b8, nullptr, false);
  RunPixman(state, PIXMAN_OP_SRC, src.image, nullptr, dst.image, w, h);
  delimage(s);
}

void BM_Pixman_ConstAlpha(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE s = MakeOpaque(w, h, 1);
  PixmanBuffer src(w, h, PIXMAN_x8r8g8b8, s, false), dst(kFrameW, kFrameH, PIXMAN_a8r8g8b8, nullptr, false);
  pixman_image_t* mask = SolidAlpha(160);
  RunPixman(state, PIXMAN_OP_OVER, src.image, mask, dst.image, w, h);
  pixman_image_unref(mask);
  delimage(s);
}

void BM_Pixman_PerPixelAlpha(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE s = state.range(1) == 0 && w == h ? MakeCard(w, 1) : MakeNoise(w, h, 1);
  PixmanBuffer src(w, h, PIXMAN_a8r8g8b8, s, true), dst(kFrameW, kFrameH, PIXMAN_a8r8g8b8, nullptr, false);
  RunPixman(state, PIXMAN_OP_OVER, src.image, nullptr, dst.image, w, h);
  delimage(s);
}

void BM_Pixman_KeyAlpha(benchmark::State& state) {
  int w = SideW(state.range(0)), h = SideH(state.range(0));
  PIMAGE s = MakeKeyed(w, h, 1);
  PixmanBuffer src(w, h, PIXMAN_a8r8g8b8, s, true, true), dst(kFrameW, kFrameH, PIXMAN_a8r8g8b8, nullptr, false);
  pixman_image_t* mask = SolidAlpha(239);
  RunPixman(state, PIXMAN_OP_OVER, src.image, mask, dst.image, w, h);
  pixman_image_unref(mask);
  delimage(s);
}

void BM_Pixman_Stretch(benchmark::State& state) {
  bool up = state.range(0) == 1;
  int sw = up ? 1280 : 320, sh = up ? 720 : 240, dw = up ? kFrameW : 160, dh = up ? kFrameH : 120;
  PIMAGE s = MakeOpaque(sw, sh, 1);
  PixmanBuffer src(sw, sh, PIXMAN_a8r8g8b8, s, false), dst(dw, dh, PIXMAN_a8r8g8b8, nullptr, false);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dw), pixman_double_to_fixed(double(sh) / dh));
  pixman_image_set_transform(src.image, &t);
  pixman_image_set_filter(src.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
  RunPixman(state, PIXMAN_OP_SRC, src.image, nullptr, dst.image, dw, dh);
  delimage(s);
}

void BM_Pixman_Blur(benchmark::State& state) {
  PIMAGE s = MakeOpaque(kFrameW, kFrameH, 1);
  PixmanBuffer src(kFrameW, kFrameH, PIXMAN_a8r8g8b8, s, false), dst(kFrameW, kFrameH, PIXMAN_a8r8g8b8, nullptr, false);
  // The same weights as intensity 240: neighbours 112/1024, centre 128/1024.
  pixman_fixed_t params[2 + 9];
  params[0] = pixman_int_to_fixed(3);
  params[1] = pixman_int_to_fixed(3);
  for (int i = 0; i < 9; ++i) params[2 + i] = pixman_double_to_fixed(i == 4 ? 128.0 / 1024 : 112.0 / 1024);
  pixman_image_set_filter(src.image, PIXMAN_FILTER_CONVOLUTION, params, 11);
  pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
  RunPixman(state, PIXMAN_OP_SRC, src.image, nullptr, dst.image, kFrameW, kFrameH);
  delimage(s);
}

// ---------------------------------------------------------------------------
// Text and the whole frame

// 300 runs as the panels draw them: captions, titles, values, mixed CJK and ASCII.
const char* const kRuns[] = {"新建白板(N)...", "重要性： 关注", "类型：   事件", "Tessaly 1.0",
                             "暂时没有问题", "评估(D)...", "进度 75%", "关联(A)", "2024.3.18",
                             "星期一 12:05"};

void DrawRuns(PIMAGE dst, int count) {
  setbkmode(TRANSPARENT, dst);
  setcolor(0xFFFCFCFC, dst);
  for (int i = 0; i < count; ++i) {
    // Captions in 微软雅黑, card titles in Consolas 16 x 7, like the panels.
    if (i % 3 == 2) {
      setfont(16, 7, "Consolas", dst);
    } else {
      setfont(-13, 0, "微软雅黑", dst);
    }
    outtextxy(20 + (i % 6) * 260, 10 + (i / 6) * 17, kRuns[i % 10], dst);
  }
}

void BM_Ours_Text300(benchmark::State& state) {
  PIMAGE dst = MakeOpaque(kFrameW, kFrameH, 2);
  DrawRuns(dst, 300);  // glyph caches warm, as after the first frame
  for (auto _ : state) {
    DrawRuns(dst, 300);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 300);
  delimage(dst);
}

// The typical frame: cleared to the skin colour, the backdrop blended over
// it, 40 cards of 240 x 240 with their own alpha (8 x 5, overlapping a
// little), 300 text runs.
void BM_Ours_Frame(benchmark::State& state) {
  PIMAGE frame = newimage(kFrameW, kFrameH);
  setbkcolor(0xFF0D1B22, frame);
  PIMAGE backdrop = MakeOpaque(kFrameW, kFrameH, 3);
  std::vector<PIMAGE> cards;
  for (int i = 0; i < 40; ++i) cards.push_back(MakeCard(kCard, 10 + i));
  auto compose = [&] {
    cleardevice(frame);
    putimage_alphablend(frame, backdrop, 0, 0, 95);
    for (int i = 0; i < 40; ++i) putimage_withalpha(frame, cards[i], (i % 8) * 195, 65 + (i / 8) * 165);
    DrawRuns(frame, 300);
  };
  compose();
  for (auto _ : state) {
    compose();
    benchmark::ClobberMemory();
  }
  delimage(frame);
  delimage(backdrop);
  for (PIMAGE c : cards) delimage(c);
}

}  // namespace

BENCHMARK(BM_Ours_Opaque)->Arg(0)->Arg(1);
BENCHMARK(BM_Pixman_Opaque)->Arg(0)->Arg(1);
BENCHMARK(BM_Ours_ConstAlpha)->Arg(0)->Arg(1);
BENCHMARK(BM_Pixman_ConstAlpha)->Arg(0)->Arg(1);
BENCHMARK(BM_Ours_PerPixelAlpha)->Args({0, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(BM_Pixman_PerPixelAlpha)->Args({0, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(BM_Ours_KeyAlpha)->Arg(0)->Arg(1);
BENCHMARK(BM_Pixman_KeyAlpha)->Arg(0)->Arg(1);
BENCHMARK(BM_Ours_Stretch)->Arg(0)->Arg(1);
BENCHMARK(BM_Pixman_Stretch)->Arg(0)->Arg(1);
BENCHMARK(BM_Ours_Blur)->Arg(127)->Arg(240);
BENCHMARK(BM_Pixman_Blur);
BENCHMARK(BM_Ours_Text300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Frame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

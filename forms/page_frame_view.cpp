// The Linux page view: the dialog put in the host's PageFrame, which shows it.
#include "forms/page_frame.h"
#include "forms/page_view.h"

namespace forms {
namespace {

class PageFrameView final : public PageView {
 public:
  PageFrameView(Dialog& dialog, PageFrame& frame) : dialog_(dialog), frame_(frame) { frame_.Attach(&dialog_); }
  ~PageFrameView() override { frame_.Detach(&dialog_); }

  // The frame shows what it holds, wherever the host puts it.
  void Show(std::uint32_t) override {}
  void Move(const void*) override {}

 private:
  Dialog& dialog_;
  PageFrame& frame_;
};

}  // namespace

std::unique_ptr<PageView> PageView::Open(Dialog& dialog, void* parent, const void*) {
  if (!parent) return nullptr;
  return std::make_unique<PageFrameView>(dialog, *static_cast<PageFrame*>(parent));
}

double PageView::SystemScale() { return 1; }

}  // namespace forms

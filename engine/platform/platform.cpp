// Outside services of the platform: opening addresses (only the schemes allowed, see address_opener.h), the rating
// prompt and the message dialog, and the layers for ads, analytics, notifications and sharing.
#include "engine/platform/platform.h"

#include <cctype>

#include "engine/core/world.h"
#include "engine/platform/address_opener.h"
#include "engine/render/gfx.h"

namespace eng {

// world_ is set before the layers are attached, since they reach the world through this object:
// the share layer keeps the object's address and calls world() on each use. The services must
// therefore stay at the same address after this call. The world is not owned here.
void PlatformServices::attach(World& w) {
  world_ = &w;
  ads_.attach(*this);
  analytics_.attach(*this);
  notifications_.attach(*this);
  share_.attach(*this);
}

// Each name loses its whitespace and is lowercased, because open_url compares it with a lowercased
// scheme; " MyApp, ,tel" gives "myapp" and "tel". The list replaces the earlier one, so an empty
// string clears it. The overload taking a vector stores its names unchanged, so those must already
// be in lower case.
void PlatformServices::set_app_schemes(const std::string& comma_separated) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    std::string s;
    for (char c : cur)
      if (!std::isspace(static_cast<unsigned char>(c))) s += char(std::tolower(static_cast<unsigned char>(c)));
    if (!s.empty()) out.push_back(s);
    cur.clear();
  };
  for (char c : comma_separated) {
    if (c == ',') flush();
    else cur += c;
  }
  // The last name has no comma after it, so it is taken here; without this "a,b" would give only
  // "a".
  flush();
  app_schemes_ = std::move(out);
}

bool PlatformServices::open_url(const std::string& url) {
  size_t colon = url.find(':');
  std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
  for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  bool allowed = scheme == "http" || scheme == "https" || scheme == "mailto";
  for (const auto& s : app_schemes_)
    if (scheme == s) allowed = true;
  // A line break anywhere refuses the address even under an allowed scheme, and a refused address
  // does not enter opened_.
  if (!allowed || url.find_first_of("\r\n") != std::string::npos) {
    if (world_) world_->debug("Refused to open address: " + url);
    return false;
  }
  // Recorded before the attempt, so opened_ also holds addresses whose opening then failed.
  opened_.push_back(url);
  if (world_) world_->debug("Opening address: " + url);
  if (!world_ || world_->gfx().headless()) return true;
  if (!open_address(url)) {
    world_->debug("Could not start xdg-open.");
    return false;
  }
  return true;
}

// The prompt is recorded before the presenter runs, and also when none is set. Nothing is opened
// here: the address travels in p to the presenter.
void PlatformServices::rating_prompt(const std::string& question, const std::string& accept,
                                     const std::string& decline, const std::string& url) {
  RatingPrompt p{question, accept, decline, url};
  rating_prompts_.push_back(p);
  if (world_) world_->debug("Rating prompt: " + question);
  if (presenters.rating_prompt) presenters.rating_prompt(p);
}

void PlatformServices::message(const std::string& text) {
  messages_.push_back(text);
  if (world_) world_->debug("Message dialog: " + text);
  if (presenters.message) presenters.message(text);
}

void PlatformServices::dump(nlohmann::json& out) const {
  out["opened"] = opened_;
  // Made an array from the start, so a run without prompts dumps [] and not null; the shares below
  // do the same, and the ads start as an object.
  nlohmann::json prompts = nlohmann::json::array();
  for (const auto& p : rating_prompts_)
    prompts.push_back({{"question", p.question}, {"accept", p.accept}, {"decline", p.decline}, {"url", p.url}});
  out["rating_prompts"] = std::move(prompts);
  out["messages"] = messages_;
  nlohmann::json shares = nlohmann::json::array();
  for (const auto& r : share_.shares()) shares.push_back({{"image", r.image}, {"text", r.text}, {"saved_as", r.saved_as}});
  out["shares"] = std::move(shares);
  out["clipboard"] = share_.clipboard();
  out["analytics"] = analytics_.sent();
  nlohmann::json ads = nlohmann::json::object();
  ads_.dump(ads);
  out["ads"] = std::move(ads);
}

}  // namespace eng

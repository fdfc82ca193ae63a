/*
 * A test center that keeps its authorization status, every permission request, every post and the
 * list of shown notifications in memory. requestAuthorization records the options before checking
 * for a configured failure, so failed requests still appear. add records each post, may use up one
 * scheduled failure, then either refuses the post or replaces or appends it in the shown list.
 */
#include "InMemoryNotificationCenter.h"

#include <stdexcept>

namespace dorvelle {

InMemoryNotificationCenter::InMemoryNotificationCenter(AuthorizationStatus status)
    : _status(status) {}

QCoro::Task<AuthorizationStatus> InMemoryNotificationCenter::authorizationStatus() {
    co_return _status;
}

QCoro::Task<bool> InMemoryNotificationCenter::requestAuthorization(AuthorizationOptions options) {
    _requests.append(options);
    if (_requestFailure) {
        throw std::runtime_error(_requestFailure->toStdString());
    }
    // Only notDetermined changes. A second request after a denial keeps denied.
    if (_status == AuthorizationStatus::notDetermined) {
        _status = _statusAfterRequest;
    }
    co_return _status == AuthorizationStatus::authorized ||
        _status == AuthorizationStatus::provisional;
}

QCoro::Task<PostOutcome> InMemoryNotificationCenter::add(const NotificationRequest& request) {
    _added.append(request);
    // The countdown drops even when another cause fails the post too. For example,
    // failNextPosts(1) while posts fail anyway is used up with no visible effect.
    const bool failNow = _failNext > 0;
    if (failNow) {
        --_failNext;
    }
    if (_postsFail || failNow ||
        (_status != AuthorizationStatus::authorized &&
         _status != AuthorizationStatus::provisional)) {
        co_return PostOutcome::failed;
    }
    const PostOutcome outcome = _postsUnanswered ? PostOutcome::unanswered : PostOutcome::delivered;
    // A repeated identifier is replaced in place, so the list keeps first-posted order.
    for (auto& shown : _shown) {
        if (shown.identifier == request.identifier) {
            shown = request;
            co_return outcome;
        }
    }
    _shown.append(request);
    co_return outcome;
}

std::optional<PresentationOptions>
InMemoryNotificationCenter::presentWhileFrontmost(const QString& identifier) const {
    if (_delegate == nullptr) {
        return std::nullopt;
    }
    // Only shown notifications are looked up; a post that was dropped gives nothing.
    for (const auto& shown : _shown) {
        if (shown.identifier == identifier) {
            return _delegate->willPresent(shown.content);
        }
    }
    return std::nullopt;
}

} // namespace dorvelle

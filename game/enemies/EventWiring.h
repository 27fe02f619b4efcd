#pragma once
// Wire: subscribes (on) or removes (off) one handler of `owner` on an event member of `source`,
// skipping an absent source. For components that subscribe to their siblings when created and
// unsubscribe when destroyed with one list of pairs. Frame thread only.
namespace enemy_wiring {

template <class Owner, class Source, class Member, class Handler>
void Wire(bool on, Owner* owner, Source* source, Member member, Handler handler) {
    if (!source) return;
    if (on)
        (source->*member).Subscribe(owner, handler);
    else
        (source->*member).Unsubscribe(owner, handler);
}

} // namespace enemy_wiring

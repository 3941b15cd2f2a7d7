# Whole calls between processes in network namespaces the tests create (root only; 77 = skipped).
#
# call_media_test(NAME SCRIPT ARGUMENTS...): the test NAME runs tests/call_media/SCRIPT on the built
# program with ARGUMENTS, and gets every property a call test has, so none can be left out.
function(call_media_test name script)
  add_test(NAME ${name}
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/call_media/${script} $<TARGET_FILE:tavrin-m47-k2d-e>
                   ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 400 LABELS network)
endfunction()

call_media_test(call_media_one_network nat_call_test.py --layout flat --runs 3)
call_media_test(call_media_two_nats nat_call_test.py --layout nat --runs 3)
# A STUN server that answers only RFC 5389 requests (coturn's shipped configuration): both sides
# still learn their public address and the call passes.
call_media_test(call_media_two_nats_rfc5389_stun nat_call_test.py --layout nat --stun-rfc5389-only --runs 2)
# Every 5th STUN and DTLS packet between the peers lost, each way: the handshake recovers.
call_media_test(call_media_handshake_loss nat_call_test.py --layout flat --handshake-loss 20 --runs 5)
# Two of every 5 STUN and DTLS packets between the peers lost, each way: ICE keeps checking until a
# check comes back, and the DTLS flights are sent again at a steady interval, the last one too.
call_media_test(call_media_handshake_loss_40 nat_call_test.py --layout flat --handshake-loss 40 --runs 3)
# Across two NATs the offering side nominates the working server-reflexive pair without waiting:
# connected well within 0.4 s of applying the answer (pion's default waits make it 0.6 s). A bound
# a loaded machine still meets, not a timing target (bench/call_bench.py --connect measures that).
call_media_test(call_media_two_nats_prompt_nomination nat_call_test.py --layout nat --connect-within 0.4 --runs 3)
# Its bound is on time: it runs with no other test beside it.
set_tests_properties(call_media_two_nats_prompt_nomination PROPERTIES RUN_SERIAL TRUE)
# Every 5th packet to and from the STUN server lost, each way, across two NATs: the binding
# requests are sent again and both signal files still carry the public address.
call_media_test(call_media_two_nats_stun_loss nat_call_test.py --layout nat --stun-loss 20 --runs 5)
# The STUN server named by a host name whose answer comes 3 s late (within the resolver's default
# wait), and 10 s late (a resolver set to wait that long): still a public address on both sides.
call_media_test(call_media_two_nats_slow_dns nat_call_test.py --layout nat --dns-delay 3)
call_media_test(call_media_two_nats_slower_dns nat_call_test.py --layout nat --dns-delay 10)
# The operator takes 45 of the answering side's 60 s to carry the answer file: ICE on the answering
# side must still be checking, not failed, when the offer side finally applies it.
call_media_test(call_media_late_answer nat_call_test.py --layout flat --answer-delay 45)
# Across two NATs that forget a UDP mapping after 30 s without a packet: the answer carried after
# 50 s and after 58 s of the answering side's 60 s, and the offer after 3 minutes, all at once,
# each in namespaces of its own; with what each side sends while it waits counted and bounded.
call_media_test(call_media_late_carry_two_nats late_carry_test.py)
# Without the STUN server neither side learns a reachable address: the call must not connect.
call_media_test(call_media_two_nats_need_stun nat_call_test.py --layout nat --without-stun)
call_media_test(call_media_interop_we_offer interop_test.py --ours offer --layout nat)
call_media_test(call_media_interop_we_answer interop_test.py --ours answer --layout nat)
# Every 5th STUN and DTLS packet between the peers lost, each way, with aiortc as the far side in
# either role: when ours is the DTLS server it holds its packets until the peer can decrypt them.
call_media_test(call_media_interop_we_offer_handshake_loss interop_test.py
                --ours offer --layout flat --handshake-loss 20 --runs 5)
call_media_test(call_media_interop_we_answer_handshake_loss interop_test.py
                --ours answer --layout flat --handshake-loss 20 --runs 5)
# A peer whose audio is digital silence, and one that stops after 50 packets but stays connected.
call_media_test(call_media_peer_sends_silence interop_test.py
                --ours answer --layout flat --peer-silent --expect-error REMOTE_OPUS_SIGNAL_NOT_ESTABLISHED)
call_media_test(call_media_peer_stops_early interop_test.py
                --ours offer --layout flat --peer-sends 50 --peer-linger 30 --expect-error REMOTE_RTP_TIMEOUT)
# A peer that only receives announces no track: ours waits 20 s for one and gives up.
call_media_test(call_media_peer_without_track interop_test.py
                --ours offer --layout flat --peer-sends 0 --peer-linger 25 --expect-error REMOTE_TRACK_TIMEOUT)
# A peer killed (SIGKILL) once the call is connected, in either role: the survivor ends by itself
# with one error line naming the silent peer, never with the result block.
call_media_test(call_media_peer_killed peer_killed_test.py)

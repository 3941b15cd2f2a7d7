# Whole calls between processes in network namespaces the tests create (root only; 77 = skipped).
set(CALL_MEDIA_PROGRAM $<TARGET_FILE:tavrin-m47-k2d-e>)
set(CALL_MEDIA_PYTHON /usr/bin/python3)

add_test(NAME call_media_one_network
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout flat --runs 3)
add_test(NAME call_media_two_nats
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout nat --runs 3)
# A STUN server that answers only RFC 5389 requests (coturn's shipped configuration): both sides
# still learn their public address and the call passes.
add_test(NAME call_media_two_nats_rfc5389_stun
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout nat --stun-rfc5389-only --runs 2)
# Every 5th STUN and DTLS packet between the peers lost, each way: the handshake recovers.
add_test(NAME call_media_handshake_loss
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout flat --handshake-loss 20 --runs 5)
# Two of every 5 STUN and DTLS packets between the peers lost, each way: ICE keeps checking until a
# check comes back, and the DTLS flights are sent again at a steady interval, the last one too.
add_test(NAME call_media_handshake_loss_40
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout flat --handshake-loss 40 --runs 3)
# Across two NATs the offering side nominates the working server-reflexive pair without waiting:
# connected well within 0.4 s of applying the answer (pion's default waits make it 0.6 s). A bound
# a loaded machine still meets, not a timing target (bench/call_bench.py --connect measures that).
add_test(NAME call_media_two_nats_prompt_nomination
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout nat --connect-within 0.4 --runs 3)
# Every 5th packet to and from the STUN server lost, each way, across two NATs: the binding
# requests are sent again and both signal files still carry the public address.
add_test(NAME call_media_two_nats_stun_loss
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout nat --stun-loss 20 --runs 5)
# The STUN server named by a host name whose answer comes 3 s late (within the resolver's default
# wait), and 10 s late (a resolver set to wait that long): still a public address on both sides.
add_test(NAME call_media_two_nats_slow_dns
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout nat --dns-delay 3)
add_test(NAME call_media_two_nats_slower_dns
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout nat --dns-delay 10)
# The operator takes 45 of the answering side's 60 s to carry the answer file: ICE on the answering
# side must still be checking, not failed, when the offer side finally applies it.
add_test(NAME call_media_late_answer
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout flat --answer-delay 45)
# Across two NATs that forget a UDP mapping after 30 s without a packet: the answer carried after
# 50 s and after 58 s of the answering side's 60 s, and the offer after 3 minutes, all at once,
# each in namespaces of its own; with what each side sends while it waits counted and bounded.
add_test(NAME call_media_late_carry_two_nats
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/late_carry_test.py ${CALL_MEDIA_PROGRAM})
set_tests_properties(call_media_late_carry_two_nats PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 400 LABELS network)
# Without the STUN server neither side learns a reachable address: the call must not connect.
add_test(NAME call_media_two_nats_need_stun
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py ${CALL_MEDIA_PROGRAM}
                 --layout nat --without-stun)
add_test(NAME call_media_interop_we_offer
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/interop_test.py ${CALL_MEDIA_PROGRAM}
                 --ours offer --layout nat)
add_test(NAME call_media_interop_we_answer
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/interop_test.py ${CALL_MEDIA_PROGRAM}
                 --ours answer --layout nat)
# Every 5th STUN and DTLS packet between the peers lost, each way, with aiortc as the far side in
# either role: when ours is the DTLS server it holds its packets until the peer can decrypt them.
add_test(NAME call_media_interop_we_offer_handshake_loss
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/interop_test.py ${CALL_MEDIA_PROGRAM}
                 --ours offer --layout flat --handshake-loss 20 --runs 5)
add_test(NAME call_media_interop_we_answer_handshake_loss
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/interop_test.py ${CALL_MEDIA_PROGRAM}
                 --ours answer --layout flat --handshake-loss 20 --runs 5)
# A peer whose audio is digital silence, and one that stops after 50 packets but stays connected.
add_test(NAME call_media_peer_sends_silence
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/interop_test.py ${CALL_MEDIA_PROGRAM}
                 --ours answer --layout flat --peer-silent --expect-error REMOTE_OPUS_SIGNAL_NOT_ESTABLISHED)
add_test(NAME call_media_peer_stops_early
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/interop_test.py ${CALL_MEDIA_PROGRAM}
                 --ours offer --layout flat --peer-sends 50 --peer-linger 30 --expect-error REMOTE_RTP_TIMEOUT)
# A peer that only receives announces no track: ours waits 20 s for one and gives up.
add_test(NAME call_media_peer_without_track
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/interop_test.py ${CALL_MEDIA_PROGRAM}
                 --ours offer --layout flat --peer-sends 0 --peer-linger 25 --expect-error REMOTE_TRACK_TIMEOUT)

set_tests_properties(call_media_one_network call_media_two_nats call_media_two_nats_need_stun
                     call_media_two_nats_rfc5389_stun call_media_handshake_loss call_media_late_answer
                     call_media_handshake_loss_40 call_media_two_nats_prompt_nomination
                     call_media_two_nats_stun_loss call_media_two_nats_slow_dns call_media_two_nats_slower_dns
                     call_media_interop_we_offer call_media_interop_we_answer
                     call_media_interop_we_offer_handshake_loss call_media_interop_we_answer_handshake_loss
                     call_media_peer_sends_silence call_media_peer_stops_early call_media_peer_without_track
                     PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 400 LABELS network)
# A peer killed (SIGKILL) once the call is connected, in either role: the survivor ends by itself
# with one error line naming the silent peer, never with the result block.
add_test(NAME call_media_peer_killed
         COMMAND ${CALL_MEDIA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_media/peer_killed_test.py ${CALL_MEDIA_PROGRAM})
set_tests_properties(call_media_peer_killed PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS network)

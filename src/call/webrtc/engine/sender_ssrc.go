package main

import (
	"errors"
	"reflect"
	"unsafe"

	"github.com/pion/webrtc/v3"
)

// The call announces and sends one fixed SSRC, but pion draws a random one for every sender and
// offers no setter. Until the first description is made the SSRC lives only in the sender's first
// encoding and in that encoding's SRTP stream, so both are overwritten there. A change of those
// unexported fields in a newer pion makes this fail loudly instead of sending the wrong SSRC.
func setSenderSSRC(sender *webrtc.RTPSender, ssrc uint32) error {
	encodings := reflect.ValueOf(sender).Elem().FieldByName("trackEncodings")
	if !encodings.IsValid() || encodings.Kind() != reflect.Slice || encodings.Len() != 1 {
		return errors.New("cannot set the sender's SSRC: unexpected RTP sender layout")
	}
	encoding := encodings.Index(0)
	if encoding.Kind() != reflect.Pointer || encoding.IsNil() {
		return errors.New("cannot set the sender's SSRC: unexpected track encoding")
	}
	if err := setUint32Field(encoding.Elem(), "ssrc", ssrc); err != nil {
		return err
	}
	stream := encoding.Elem().FieldByName("srtpStream")
	if !stream.IsValid() || stream.Kind() != reflect.Pointer || stream.IsNil() {
		return errors.New("cannot set the sender's SSRC: unexpected SRTP stream")
	}
	return setUint32Field(stream.Elem(), "ssrc", ssrc)
}

func setUint32Field(structure reflect.Value, name string, value uint32) error {
	field := structure.FieldByName(name)
	if !field.IsValid() || field.Kind() != reflect.Uint32 {
		return errors.New("cannot set the sender's SSRC: no field " + name)
	}
	reflect.NewAt(field.Type(), unsafe.Pointer(field.UnsafeAddr())).Elem().SetUint(uint64(value))
	return nil
}

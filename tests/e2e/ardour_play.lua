-- Plays the instrument in a headless Ardour session and records what it hears.
--
--   ardour7-lua ardour_play.lua WORK_FOLDER STEP
--
-- Run with HOME pointing at a scratch folder whose Ardour plug-in cache
-- already holds Veltrana (ardour-vst-scanner -f) and LXVST_PATH at the folder
-- of the scanned Veltrana.so. Steps, each in a process of its own:
--   create   builds WORK_FOLDER/session: a MIDI track "Synth" with Veltrana as
--            its instrument and a region holding A4 from 0.5 s to 1.5 s, and
--            an audio track "Take" recording Synth's outputs
--   held     records a pass with the plug-in at its defaults
--   octave   has Ardour set "Osc 1 Semi" to +12, records a pass and saves
--   reloaded records a pass of the saved session (the plug-in's state comes
--            back from the session)
-- A pass rolls 2.6 s from the start and copies the take's channels to
-- WORK_FOLDER/STEP-L.wav and STEP-R.wav (mono 32-bit float, 48 kHz).
-- Passes record instead of exporting: Ardour 7.3's export crashes or hangs
-- now and then in headless sessions, with its own plug-ins too. Sessions are
-- loaded in fresh processes: closing one and loading another in the same
-- process crashes Ardour 7.3.

local work = assert(arg[1], "usage: ardour_play.lua WORK_FOLDER STEP")
local step = assert(arg[2], "usage: ardour_play.lua WORK_FOLDER STEP")
local kRate = 48000
local kPassSamples = kRate * 26 // 10
local kOsc1Semi = 1         -- host parameter index
local kOctaveUp = 84 / 144  -- -72..72 semitones, normalised
local kSecond = 1000000     -- microseconds

local function waitFor(condition, what)
	local start = ARDOUR.LuaAPI.monotonic_time()
	while not condition() do
		assert(ARDOUR.LuaAPI.monotonic_time() - start < 30 * kSecond, "timed out waiting for " .. what)
		ARDOUR.LuaAPI.usleep(20000)
	end
end

local function findInstrument()
	for info in ARDOUR.LuaAPI.list_plugins():iter() do
		if info.name == "Veltrana" and info.type == ARDOUR.PluginType.LXVST then return info end
	end
	error("Veltrana is not among Ardour's LXVST plug-ins (scanner cache, LXVST_PATH?)")
end

local function instrumentOf(track)
	local instrument = track:to_route():the_instrument()
	assert(not instrument:isnil(), "the track has no instrument")
	return instrument
end

local function copyFile(from, to)
	local input = assert(io.open(from, "rb"))
	local output = assert(io.open(to, "wb"))
	output:write(input:read("a"))
	input:close()
	output:close()
end

-- Records one pass onto Take and moves the recording out of the session.
local function recordPass(take, name)
	take:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop,
		ARDOUR.TransportRequestSource.TRS_UI)
	waitFor(function() return Session:transport_stopped() and Session:transport_sample() == 0 end, "the locate")
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	waitFor(function() return Session:transport_sample() >= kPassSamples end, "the pass")
	assert(Session:actively_recording(), "Take did not record")
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	waitFor(function() return Session:transport_stopped() end, "the stop")
	waitFor(function() return take:playlist():n_regions() > 0 end, "the recorded region")

	local region
	for recorded in take:playlist():region_list():iter() do region = recorded end
	for channel, suffix in ipairs({"L", "R"}) do
		copyFile(region:source(channel - 1):to_filesource():path(), work .. "/" .. name .. "-" .. suffix .. ".wav")
	end
	take:playlist():remove_region(region)
	print("recorded " .. name)
end

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "the dummy audio engine did not start")

if step ~= "create" then
	assert(load_session(work .. "/session", "play"), "the saved session did not load")
	local synth = Session:route_by_name("Synth")
	local take = Session:route_by_name("Take"):to_track()
	if step == "octave" then
		assert(ARDOUR.LuaAPI.set_processor_param(instrumentOf(synth), kOsc1Semi, kOctaveUp),
			"Ardour refused the parameter")
	end
	instrumentOf(synth)
	recordPass(take, step)
	if step == "octave" then Session:save_state("", false, false, false, false, false) end
	synth, take = nil, nil
	collectgarbage()
	close_session()
	return
end

create_session(work .. "/session", "play", kRate)
local synth = Session:new_midi_track(
	ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
	true, findInstrument(), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true, false):front()
local take = Session:new_audio_track(2, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true):front()

-- Bouncing the empty track gives an empty MIDI region of the pass's length;
-- the note goes into its model. At the default 120 bpm a beat is 0.5 s.
local region = synth:bounce_range(0, kPassSamples, ARDOUR.InterThreadInfo(),
	ARDOUR.LuaAPI.nil_proc(), false, "note", false):to_midiregion()
local model = region:model()
local edit = model:new_note_diff_command("A4")
edit:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats(1, 0), Temporal.Beats(2, 0), 69, 100))
model:apply_command(Session, edit)
synth:playlist():add_region(region, Temporal.timepos_t(0), 1, false)

-- The synth's audio outputs appear once Ardour has configured its instrument.
waitFor(function() return synth:output():n_ports():n_audio() == 2 end, "the instrument's outputs")
take:input():disconnect_all(nil)
for channel = 0, 1 do
	assert(take:input():nth(channel):connect(synth:output():nth(channel):name()) == 0, "connecting Take")
end

Session:save_state("", false, false, false, false, false)
-- Session objects held by Lua must go before the session does.
synth, take, region, model, edit = nil, nil, nil, nil, nil
collectgarbage()
close_session()

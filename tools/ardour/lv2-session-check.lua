-- Ardour 7, headless: the LV2 plug-in on a stereo track the way a user meets it.
-- Loads it after a noise generator, reads its controls (their defaults), sets
-- Amount, lets audio run through it and reads its meters, saves the session,
-- reopens it and reads the controls again. Run by tools/ardour-lv2-check.sh.
io.stdout:setvbuf ("no")

local folder, name = arg[1], "hushlet-check"
local uri = "https://tarnby.audio/plugins/hushlet-de-esser"
local symbols = { "amount", "voice", "speed", "listen", "mix", "input", "output", "enabled" }
local defaults = { 50, 1, 1, 0, 100, 0, 0, 1 }
local meters = { reduction = 8, input_level = 9, output_level = 10 }
local failures = 0

local function check (ok, what)
	print ((ok and "ok   " or "FAIL ") .. what)
	if not ok then failures = failures + 1 end
end

local function controls (plugin)
	local values = {}
	for i = 1, #symbols do
		values[i] = ARDOUR.LuaAPI.get_processor_param (plugin, i - 1, true)
	end
	return values
end

local function show (title, values)
	local text = {}
	for i = 1, #symbols do text[i] = symbols[i] .. " = " .. string.format ("%g", values[i]) end
	print (title .. ": " .. table.concat (text, ", "))
end

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (folder, name, 48000)
assert (session, "Ardour could not create a session in " .. folder)

local track = session:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local noise = ARDOUR.LuaAPI.new_luaproc (session, "ACE Noise")
track:add_processor_by_index (noise, 0, nil, true)
local plugin = ARDOUR.LuaAPI.new_plugin (session, uri, ARDOUR.PluginType.LV2, "")
check (not plugin:isnil (), "Ardour loads " .. uri)
if plugin:isnil () then quit () end
track:add_processor_by_index (plugin, 1, nil, true)

-- What Ardour's generic controls show for a new instance.
local fresh = controls (plugin)
show ("new instance", fresh)
for i = 1, #symbols do
	check (fresh[i] == defaults[i], symbols[i] .. " shows its default " .. defaults[i])
end

-- Amount moved as a user moves Ardour's slider; noise runs through for a second.
ARDOUR.LuaAPI.set_processor_param (plugin, 0, 59)
sleep (1)
local reduction = ARDOUR.LuaAPI.get_processor_param (plugin, meters.reduction, true)
local input = ARDOUR.LuaAPI.get_processor_param (plugin, meters.input_level, true)
local output = ARDOUR.LuaAPI.get_processor_param (plugin, meters.output_level, true)
print (string.format ("running on noise: input %.1f dBFS, output %.1f dBFS, reduction %.1f dB", input, output, reduction))
check (input > -30 and input < -10, "the input meter port reads the noise")
check (reduction < -1, "the reduction port shows the plug-in cutting")
check (output < input, "the output is softer than the input")

session:save_state ("", false, false, false, false, false)
close_session ()

-- Reopened: the same settings, read back through the session and the plug-in's state.
session = load_session (folder, name)
assert (session, "Ardour could not reopen the session")
local reopened = session:route_by_name ("Voice"):nth_plugin (1)
check (not reopened:isnil (), "the reopened session has the plug-in")
local values = controls (reopened)
show ("reopened", values)
for i = 1, #symbols do
	local expected = symbols[i] == "amount" and 59 or defaults[i]
	check (math.abs (values[i] - expected) < 1e-4, symbols[i] .. " reads " .. expected .. " after reopening")
end

close_session ()
print (failures == 0 and "Ardour checks passed" or (failures .. " Ardour checks failed"))
if failures > 0 then os.exit (1) end

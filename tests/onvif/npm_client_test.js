// The served ONVIF services driven by the npm "onvif" client (Node.js), which nobody here
// wrote: it reads the imaging settings and options, checks the options against the adapted
// style, sets brightness and the IR cut filter, and reads them back through the library
// (sensorctl get on the same root). A wrong password and a value outside the options are
// refused and change nothing.
//   node npm_client_test.js SENSORCTL NODE_MODULES_DIR [CAPTURE_DIR]
// CAPTURE_DIR, when given, receives every request the client sent (its token replaced by the
// fuzz target's mark), as seeds for fuzz/corpus/fuzz_onvif.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [sensorctl, modules, captureDir] = process.argv.slice(2).map((arg) => path.resolve(arg));
const { Cam } = require(path.join(modules, 'onvif'));
const xml2js = require(path.join(modules, 'xml2js'));

// Every wait is bounded: a server slower than this has failed.
const kWaitMs = 30000;
const kUser = 'operator';
const kPassword = 'n0t-the-default';
const kScheme0File = '/mnt/mtd/code/config_file/sensor1_0.cfg';
// The style's key of each ranged setting the client reads.
const kRangedKeys = { brightness: 34, colorSaturation: 2337, contrast: 2353, sharpness: 2321 };

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'sensor-onvif-npm-'));
let server = null;

function finish(code, message) {
  if (message) console.log(message);
  if (server && server.exitCode === null) server.kill('SIGTERM');
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(code);
}
setTimeout(() => finish(1, 'FAIL: the client test took longer than ' + 4 * kWaitMs + ' ms'),
           4 * kWaitMs).unref();

function sensorctlRun(args) {
  return childProcess.execFileSync(sensorctl, ['--quiet'].concat(args),
                                   { env: Object.assign({}, process.env, { TMPDIR: scratch }),
                                     timeout: kWaitMs }).toString();
}

// The adapted style of the sample camera, as the library makes it: every control by its key.
async function styleControls() {
  const file = path.join(scratch, 'style.xml');
  sensorctlRun(['style', file]);
  const doc = await xml2js.parseStringPromise(fs.readFileSync(file, 'utf8'));
  const controls = {};
  (function walk(node) {
    for (const [name, value] of Object.entries(node)) {
      if (name === '$') continue;
      for (const child of Array.isArray(value) ? value : [value]) {
        if (typeof child !== 'object') continue;
        if (child.$ && child.$.id !== undefined && controls[child.$.id] === undefined) {
          controls[child.$.id] = {
            min: child.$.min !== undefined ? Number(child.$.min) : undefined,
            max: child.$.max !== undefined ? Number(child.$.max) : undefined,
            items: (child.item || []).map((item) => Number(item.$.index)),
          };
        }
        walk(child);
      }
    }
  })(doc);
  return controls;
}

function startServer(usersFile) {
  return new Promise((resolve, reject) => {
    server = childProcess.spawn(sensorctl, ['--quiet', '--keep', 'serve', '--port', '0', '--open',
                                            '--onvif', '--users', usersFile],
                                { env: Object.assign({}, process.env, { TMPDIR: scratch }) });
    let out = '', err = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      const root = / copied to (\S+)/.exec(err);
      if (match && root) resolve({ port: Number(match[1]), root: root[1] });
    });
    server.stderr.on('data', (chunk) => { err += chunk; });
    server.on('exit', (code) => reject(new Error('serve exited with ' + code + ': ' + err)));
  });
}

function call(cam, method, ...args) {
  return new Promise((resolve, reject) => {
    cam[method](...args, (error, result) => (error ? reject(error) : resolve(result)));
  });
}

function expectRefused(promise, pattern) {
  return promise.then(
    () => { throw new Error('the request went through; expected ' + pattern); },
    (error) => assert.match(String(error && error.message), pattern));
}

// After a refused token the server answers every request "try again" for the failure delay
// (a fraction of a second): ask until it serves again, a bounded number of times.
async function afterTheFailureDelay(cam) {
  for (let i = 0; i < 100; ++i) {
    try {
      await call(cam, 'getImagingSettings');
      return;
    } catch (error) {
      if (!/try again/.test(String(error && error.message))) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  throw new Error('the server still holds off after 100 tries');
}

function capture(cam) {
  if (!captureDir) return;
  fs.mkdirSync(captureDir, { recursive: true });
  const paths = { device: 0, media: 1, imaging: 2 };
  let count = 0;
  cam.on('rawRequest', (body) => {
    const operation = (/<s:Body[^>]*>\s*<([A-Za-z:]+)/.exec(body) || [])[1] || 'request';
    const service = /imaging\/wsdl/.test(body) ? 'imaging' : /media\/wsdl/.test(body) ? 'media' : 'device';
    const seed = body.replace(/<s:Header>[\s\S]*?<\/s:Header>/, '@TOKEN@');
    fs.writeFileSync(path.join(captureDir, 'npm-' + String(++count).padStart(2, '0') + '-' +
                               operation.replace(/.*:/, '')),
                     Buffer.concat([Buffer.from([paths[service]]), Buffer.from(seed)]));
  });
}

async function main() {
  const controls = await styleControls();
  const usersFile = path.join(scratch, 'users');
  fs.writeFileSync(usersFile, kUser + ':' + kPassword + '\n', { mode: 0o600 });
  const { port, root } = await startServer(usersFile);
  const scheme0 = () => fs.readFileSync(path.join(root, kScheme0File));

  const cam = new Cam({ hostname: '127.0.0.1', port, username: kUser, password: kPassword,
                        autoconnect: false, timeout: kWaitMs });
  capture(cam);
  await call(cam, 'connect');
  assert.strictEqual(cam.activeSource.sourceToken, 'VideoSource_1');

  const settings = await call(cam, 'getImagingSettings');
  assert.strictEqual(Number(settings.brightness), 50, 'factory brightness');
  assert.strictEqual(settings.irCutFilter, 'AUTO');

  const options = await call(cam, 'getVideoSourceOptions');
  for (const [name, key] of Object.entries(kRangedKeys)) {
    assert.deepStrictEqual([Number(options[name].min), Number(options[name].max)],
                           [controls[key].min, controls[key].max], name + ' range');
  }
  const shutters = controls[49].items;
  assert.deepStrictEqual([Number(options.exposure.maxExposureTime.min),
                          Number(options.exposure.maxExposureTime.max)],
                         [Math.min(...shutters), Math.max(...shutters)], 'longest shutter range');
  assert.deepStrictEqual(options.irCutFilterModes, ['AUTO', 'ON', 'OFF']);

  await call(cam, 'setImagingSettings', { brightness: 73, irCutFilter: 'OFF' });
  const stored = scheme0();

  // A wrong password: refused, nothing changed.
  cam.password = 'guess';
  await expectRefused(call(cam, 'setImagingSettings', { brightness: 10 }), /NotAuthorized|wrong/i);
  cam.password = kPassword;
  await afterTheFailureDelay(cam);
  // A value outside the options: refused, nothing changed.
  await expectRefused(call(cam, 'setImagingSettings', { brightness: controls[34].max + 1 }),
                      /SettingsInvalid|InvalidArgVal|not among/i);
  assert.ok(stored.equals(scheme0()), 'a refused request changed the parameter file');
  const after = await call(cam, 'getImagingSettings');
  assert.strictEqual(Number(after.brightness), 73);
  assert.strictEqual(after.irCutFilter, 'OFF');

  // The library on the same root reads what the file holds.
  server.removeAllListeners('exit');
  server.kill('SIGTERM');
  await new Promise((resolve) => server.on('exit', resolve));
  const got = sensorctlRun(['--root', root, 'get', 'brightness', 'dn_mode']);
  assert.match(got, /\(34,73\)/);
  assert.match(got, /\(144,2\)/);
  fs.rmSync(root, { recursive: true, force: true });
}

main().then(() => finish(0, 'PASS: npm onvif client'),
            (error) => finish(1, 'FAIL: npm onvif client: ' + (error && error.stack || error)));

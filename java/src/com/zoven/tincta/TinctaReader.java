package com.zoven.tincta;

import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.util.Color;
import java.time.Duration;
import java.util.Objects;
import java.util.Optional;

/**
 * Reads a sensor on a thread of its own, so that a robot loop takes the
 * latest measurement without waiting on the bus.
 *
 * <p>The reader polls once per chip measurement period: by default how often
 * the sensor completes a measurement under its settings ({@link #periodFor},
 * 200 ms with the default configuration), or a period set with
 * {@link #setPeriod}. Each poll is one transaction, which brings the status
 * with the data. A reading is new only when the status's colour data-ready
 * bit says the chip has measured colour since the last poll; the proximity
 * data-ready bit alone updates the proximity and nothing else. After a
 * restore or a settings change no data-ready bit is trusted until the chip
 * has had one measurement period under the new settings. When the status
 * shows that the sensor has reset, the reader reports it once to
 * the driver station (as a warning) and restores the sensor
 * ({@link Tincta#reinitialize()}) with the settings last set, trying again at
 * every poll until that succeeds. Settings changed through the reader are
 * written on its thread; one that fails is tried again at the next poll.
 *
 * <p>Thread safety: every method may be called from any thread at any time.
 * {@link #getReading()} and {@link #isConnected()} never touch the bus and
 * hold a lock only to copy a small record. While a reader uses a sensor, leave
 * the sensor itself alone: all of its traffic goes through the reader's
 * thread. {@link #close()} stops the thread after the transfer in flight, if
 * any, has ended. The thread is a daemon, so a reader never keeps a program
 * alive.
 */
public class TinctaReader implements AutoCloseable {
  /** Shortest period {@link #setPeriod} accepts; shorter ones are raised to it. */
  public static final Duration kMinimumPeriod = Duration.ofMillis(1);

  /**
   * The longest duration the reader works with, about 292 years: the age of a
   * reading before the first measurement (never fresh), as the C++ library
   * gives it, and the period or timeout that longer ones are cut to.
   */
  public static final Duration kLongest = Duration.ofNanos(Long.MAX_VALUE);

  // A duration in nanoseconds, cut to the long's range instead of throwing.
  private static long saturatedNanos(Duration d) {
    try {
      return d.toNanos();
    } catch (ArithmeticException e) {
      return d.isNegative() ? Long.MIN_VALUE : Long.MAX_VALUE;
    }
  }

  /**
   * The reader's time: {@link System#nanoTime()}, or a clock a test moves by
   * hand, so that it can count polls exactly without waiting.
   */
  interface TimeSource {
    /** Now, in nanoseconds from an arbitrary origin. */
    long nanoTime();

    /**
     * Wait on lock, which the caller holds, until nanos have passed or the
     * lock is notified; may return early.
     */
    void await(Object lock, long nanos) throws InterruptedException;
  }

  private static final TimeSource kSystemTime = new TimeSource() {
    @Override
    public long nanoTime() {
      return System.nanoTime();
    }

    @Override
    public void await(Object lock, long nanos) throws InterruptedException {
      lock.wait(nanos / 1_000_000, (int) (nanos % 1_000_000));
    }
  };

  /** The latest measurement, as robot code sees it. */
  public static final class Reading {
    /** Red, green, blue and infrared counts; all zero before the first measurement. */
    public final Tincta.RawColor raw;
    /**
     * Red, green and blue divided by their sum, as {@link Tincta#getColor()}
     * gives it; {@code new Color(0, 0, 0)} before the first measurement.
     */
    public final Color color;
    /**
     * Proximity count, higher is closer: the chip's latest proximity
     * measurement, which may be newer than the colour counts.
     */
    public final long proximity;
    /** When the measurement was read, in {@link System#nanoTime()}; 0 before the first. */
    public final long measuredAtNanos;
    /** New colour measurements so far: 0 before the first, one more with each new one. */
    public final long sequence;
    /** Polls made so far, successful or not. */
    public final long polls;
    /**
     * True when this measurement is newer than the one the previous
     * getReading call returned (from any thread).
     */
    public final boolean isNew;
    /**
     * True when the latest poll succeeded. When it failed the measurement
     * above is the last good one, growing older.
     */
    public final boolean connected;

    Reading(Tincta.RawColor raw, Color color, long proximity, long measuredAtNanos,
        long sequence, long polls, boolean isNew, boolean connected) {
      this.raw = raw;
      this.color = color;
      this.proximity = proximity;
      this.measuredAtNanos = measuredAtNanos;
      this.sequence = sequence;
      this.polls = polls;
      this.isNew = isNew;
      this.connected = connected;
    }

    /** True once there is a measurement. */
    public boolean hasMeasurement() {
      return sequence != 0;
    }

    /**
     * How old the measurement is now; {@link TinctaReader#kLongest} before the
     * first one, so that no age check takes it for fresh.
     */
    public Duration age() {
      return age(System.nanoTime());
    }

    /**
     * How old the measurement is at nowNanos, a time on measuredAtNanos's
     * clock; kLongest before the first.
     */
    public Duration age(long nowNanos) {
      return hasMeasurement() ? Duration.ofNanos(nowNanos - measuredAtNanos) : kLongest;
    }

    Reading withPoll(boolean connected) {
      return new Reading(raw, color, proximity, measuredAtNanos, sequence, polls + 1, false,
          connected);
    }

    Reading withProximity(long newProximity) {
      return new Reading(raw, color, newProximity, measuredAtNanos, sequence, polls, false,
          connected);
    }

    Reading withMeasurement(Tincta.Snapshot snapshot, long when) {
      return new Reading(snapshot.color, Tincta.toColor(snapshot.color), snapshot.proximity,
          when, sequence + 1, polls, false, connected);
    }

    Reading seen(boolean isNew) {
      return new Reading(raw, color, proximity, measuredAtNanos, sequence, polls, isNew,
          connected);
    }
  }

  // Settings asked for and not yet written successfully: which ones, and the values.
  private static final class Pending {
    boolean gain;
    boolean color;
    boolean proximity;
    boolean led;
    Tincta.GainFactor gainValue;
    Tincta.ColorResolution colorResolution;
    Tincta.ColorMeasurementRate colorRate;
    Tincta.ProximityResolution proximityResolution;
    Tincta.ProximityMeasurementRate proximityRate;
    Tincta.LEDPulseFrequency ledFrequency;
    Tincta.LEDCurrent ledCurrent;
    int ledPulses;

    boolean any() {
      return gain || color || proximity || led;
    }

    Pending copy() {
      Pending p = new Pending();
      p.gain = gain;
      p.color = color;
      p.proximity = proximity;
      p.led = led;
      p.gainValue = gainValue;
      p.colorResolution = colorResolution;
      p.colorRate = colorRate;
      p.proximityResolution = proximityResolution;
      p.proximityRate = proximityRate;
      p.ledFrequency = ledFrequency;
      p.ledCurrent = ledCurrent;
      p.ledPulses = ledPulses;
      return p;
    }
  }

  private final Tincta m_sensor;  // null when given none
  private final boolean m_owned;

  // Guards everything below except the reader thread's own state.
  private final Object m_lock = new Object();
  private Reading m_latest = new Reading(new Tincta.RawColor(0, 0, 0, 0),
      new Color(0.0, 0.0, 0.0), 0, 0, 0, 0, false, false);
  private long m_seenSequence;
  private long m_resets;
  private boolean m_stopping;
  private boolean m_settingsChanged;
  private final Pending m_pending = new Pending();
  private long m_fixedPeriodNanos;  // 0: the rates decide
  private long m_ratePeriodNanos;
  private long m_periodNanos;

  // When the last poll started (once there was one), in m_time's nanoseconds.
  private boolean m_anchored;
  private long m_anchor;

  // The chip's measurements started again at m_restartedAt under new settings
  // (after a restore or a settings change): its data-ready bits are trusted
  // only from m_trustAfter nanoseconds on, its measurement period then.
  private boolean m_restarted;
  private long m_restartedAt;
  private long m_trustAfter;

  // The reader thread's own state: a reset was seen and reinitialize has not yet succeeded.
  private boolean m_healing;

  private final TimeSource m_time;

  private final Thread m_thread;

  /**
   * Build a sensor on port, as Tincta's constructor does on this thread, and
   * read it; {@link #close()} closes it.
   */
  public TinctaReader(I2C.Port port) {
    this(new Tincta(port), true);
  }

  /** Read a sensor that stays the caller's: close it after the reader. */
  public TinctaReader(Tincta sensor) {
    this(sensor, false, kSystemTime);
  }

  /** Read a sensor that stays the caller's, on time of the caller's: for tests. */
  TinctaReader(Tincta sensor, TimeSource time) {
    this(sensor, false, Objects.requireNonNull(time, "time"));
  }

  private TinctaReader(Tincta sensor, boolean owned) {
    this(sensor, owned, kSystemTime);
  }

  private TinctaReader(Tincta sensor, boolean owned, TimeSource time) {
    m_sensor = sensor;
    m_owned = owned;
    m_time = time;
    if (sensor == null) {
      DriverStationReports.error("TinctaReader was given no ZOVEN color sensor");
      m_ratePeriodNanos = periodFor(Tincta.Settings.kDefaults).toNanos();
    } else {
      Tincta.Settings settings = sensor.getSettings();
      m_pending.gainValue = settings.gain;
      m_pending.colorResolution = settings.colorResolution;
      m_pending.colorRate = settings.colorRate;
      m_pending.proximityResolution = settings.proximityResolution;
      m_pending.proximityRate = settings.proximityRate;
      m_pending.ledFrequency = settings.ledFrequency;
      m_pending.ledCurrent = settings.ledCurrent;
      m_pending.ledPulses = settings.ledPulses;
      m_ratePeriodNanos = periodFor(settings).toNanos();
    }
    m_periodNanos = m_ratePeriodNanos;
    m_thread = new Thread(this::run, "Tincta reader");
    m_thread.setDaemon(true);
    m_thread.start();
  }

  /**
   * Stop the thread, waiting for the transfer in flight to end, then close
   * the sensor if the reader built it. A second call does nothing.
   */
  @Override
  public void close() {
    synchronized (m_lock) {
      m_stopping = true;
      m_lock.notifyAll();
    }
    boolean interrupted = false;
    while (true) {
      try {
        m_thread.join();
        break;
      } catch (InterruptedException e) {
        interrupted = true;
      }
    }
    if (interrupted) {
      Thread.currentThread().interrupt();
    }
    if (m_owned && m_sensor != null) {
      m_sensor.close();
    }
  }

  /**
   * The latest measurement; marks it seen, so that isNew is true once per
   * measurement. Constant time, no bus traffic.
   */
  public Reading getReading() {
    synchronized (m_lock) {
      Reading reading = m_latest.seen(m_latest.sequence > m_seenSequence);
      m_seenSequence = m_latest.sequence;
      return reading;
    }
  }

  /** True when the latest poll succeeded. Constant time, no bus traffic. */
  public boolean isConnected() {
    synchronized (m_lock) {
      return m_latest.connected;
    }
  }

  /**
   * Wait until count polls have ended in all, successful or not, or until
   * timeout. False on timeout, when the reader is stopping, or when this
   * thread is interrupted (its interrupt flag is kept). For tools and tests;
   * a robot loop should not wait.
   */
  public boolean waitForPolls(long count, Duration timeout) {
    // Elapsed time against the timeout, never a sum that could overflow.
    final long start = System.nanoTime();
    final long timeoutNanos = saturatedNanos(timeout);
    synchronized (m_lock) {
      while (!m_stopping && m_latest.polls < count) {
        final long left = timeoutNanos - (System.nanoTime() - start);
        if (left <= 0) {
          return false;
        }
        try {
          m_lock.wait(left / 1_000_000, (int) (left % 1_000_000));
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
          return false;
        }
      }
      return !m_stopping;
    }
  }

  /**
   * Poll every period (at least {@link #kMinimumPeriod}); zero, less or null
   * returns to the period derived from the measurement rates. Takes effect
   * from the next poll on.
   */
  public void setPeriod(Duration period) {
    synchronized (m_lock) {
      if (period == null || period.isZero() || period.isNegative()) {
        m_fixedPeriodNanos = 0;
      } else {
        m_fixedPeriodNanos = Math.max(saturatedNanos(period), kMinimumPeriod.toNanos());
      }
      m_periodNanos = m_fixedPeriodNanos != 0 ? m_fixedPeriodNanos : m_ratePeriodNanos;
      // The thread waits on the lock until its next poll; it recomputes that on waking.
      m_lock.notifyAll();
    }
  }

  /** The period between polls now in use. */
  public Duration getPeriod() {
    synchronized (m_lock) {
      return Duration.ofNanos(m_periodNanos);
    }
  }

  /** Resets seen since the reader started. */
  public long getResetCount() {
    synchronized (m_lock) {
      return m_resets;
    }
  }

  /** Set the colour gain, on the reader's thread. */
  public void setGain(Tincta.GainFactor gain) {
    Objects.requireNonNull(gain, "gain");
    synchronized (m_lock) {
      m_pending.gainValue = gain;
      m_pending.gain = true;
      askLocked();
    }
  }

  /** Set the colour resolution and measurement rate, on the reader's thread. */
  public void configureColorSensor(Tincta.ColorResolution res, Tincta.ColorMeasurementRate rate) {
    Objects.requireNonNull(res, "res");
    Objects.requireNonNull(rate, "rate");
    synchronized (m_lock) {
      m_pending.colorResolution = res;
      m_pending.colorRate = rate;
      m_pending.color = true;
      askLocked();
    }
  }

  /** Set the proximity resolution and measurement rate, on the reader's thread. */
  public void configureProximitySensor(Tincta.ProximityResolution res,
      Tincta.ProximityMeasurementRate rate) {
    Objects.requireNonNull(res, "res");
    Objects.requireNonNull(rate, "rate");
    synchronized (m_lock) {
      m_pending.proximityResolution = res;
      m_pending.proximityRate = rate;
      m_pending.proximity = true;
      askLocked();
    }
  }

  /** Set the proximity LED (pulses clamped to 0..255), on the reader's thread. */
  public void configureProximitySensorLED(Tincta.LEDPulseFrequency freq,
      Tincta.LEDCurrent current, int pulses) {
    Objects.requireNonNull(freq, "freq");
    Objects.requireNonNull(current, "current");
    synchronized (m_lock) {
      m_pending.ledFrequency = freq;
      m_pending.ledCurrent = current;
      m_pending.ledPulses = Math.max(0, Math.min(pulses, 255));
      m_pending.led = true;
      askLocked();
    }
  }

  private void askLocked() {
    m_settingsChanged = true;
    m_lock.notifyAll();
  }

  /**
   * The polling period that gives one poll per chip measurement: the longer
   * of the colour period (its rate, or its integration time when longer: 200
   * ms at the default 19 bits) and the proximity rate.
   */
  public static Duration periodFor(Tincta.Settings settings) {
    final long color = Math.max(colorPeriodNanos(settings.colorRate.value),
        colorIntegrationNanos(settings.colorResolution));
    return Duration.ofNanos(Math.max(color, proximityPeriodNanos(settings.proximityRate.value)));
  }

  // Integration time of a colour measurement: 400 ms at 20 bits, half as long
  // for each bit less.
  static long colorIntegrationNanos(Tincta.ColorResolution res) {
    return 400_000_000L >> (20 - Tincta.colorResolutionBits(res));
  }

  // Time between colour measurements for a rate code: the chip reads the
  // field's three bits, and the code left unnamed (7) as 2000 ms.
  static long colorPeriodNanos(int code) {
    final int[] milliseconds = {25, 50, 100, 200, 500, 1000, 2000, 2000};
    return milliseconds[code & 0x07] * 1_000_000L;
  }

  // Time between proximity measurements for a rate code: 6.25 ms doubling up
  // to 400 ms; the code left unnamed (0) is 6.25 ms.
  static long proximityPeriodNanos(int code) {
    final int c = code & 0x07;
    return 6_250_000L << (c > 0 ? c - 1 : 0);
  }

  // Write what is pending, on the reader's thread and without the lock held.
  // Each flag left set names a write that did not stick. True when the chip
  // now measures under other settings than before.
  private boolean applySettings(Pending pending) {
    boolean changed = false;
    if (pending.gain) {
      final boolean differs = m_sensor.getSettings().gain != pending.gainValue;
      m_sensor.setGain(pending.gainValue);
      pending.gain = m_sensor.getSettings().gain != pending.gainValue;
      changed |= differs && !pending.gain;
    }
    if (pending.color) {
      final boolean differs = !sameColor(m_sensor.getSettings(), pending);
      m_sensor.configureColorSensor(pending.colorResolution, pending.colorRate);
      pending.color = !sameColor(m_sensor.getSettings(), pending);
      changed |= differs && !pending.color;
    }
    if (pending.proximity) {
      final boolean differs = !sameProximity(m_sensor.getSettings(), pending);
      m_sensor.configureProximitySensor(pending.proximityResolution, pending.proximityRate);
      pending.proximity = !sameProximity(m_sensor.getSettings(), pending);
      changed |= differs && !pending.proximity;
    }
    if (pending.led) {
      final boolean differs = !sameLED(m_sensor.getSettings(), pending);
      m_sensor.configureProximitySensorLED(pending.ledFrequency, pending.ledCurrent,
          pending.ledPulses);
      pending.led = !sameLED(m_sensor.getSettings(), pending);
      changed |= differs && !pending.led;
    }
    return changed;
  }

  private static boolean sameColor(Tincta.Settings now, Pending p) {
    return now.colorResolution == p.colorResolution && now.colorRate == p.colorRate;
  }

  private static boolean sameProximity(Tincta.Settings now, Pending p) {
    return now.proximityResolution == p.proximityResolution
        && now.proximityRate == p.proximityRate;
  }

  private static boolean sameLED(Tincta.Settings now, Pending p) {
    return now.ledFrequency == p.ledFrequency && now.ledCurrent == p.ledCurrent
        && now.ledPulses == p.ledPulses;
  }

  // With the lock held: forget what was written, unless it was asked for again
  // meanwhile, and follow the rates.
  private void settleSettingsLocked(Pending tried, Pending left, Tincta.Settings now) {
    if (tried.gain && !left.gain && m_pending.gainValue == tried.gainValue) {
      m_pending.gain = false;
    }
    if (tried.color && !left.color && m_pending.colorResolution == tried.colorResolution
        && m_pending.colorRate == tried.colorRate) {
      m_pending.color = false;
    }
    if (tried.proximity && !left.proximity
        && m_pending.proximityResolution == tried.proximityResolution
        && m_pending.proximityRate == tried.proximityRate) {
      m_pending.proximity = false;
    }
    if (tried.led && !left.led && m_pending.ledFrequency == tried.ledFrequency
        && m_pending.ledCurrent == tried.ledCurrent && m_pending.ledPulses == tried.ledPulses) {
      m_pending.led = false;
    }
    m_ratePeriodNanos = periodFor(now).toNanos();
    if (m_fixedPeriodNanos == 0) {
      m_periodNanos = m_ratePeriodNanos;
    }
  }

  // What one poll brought.
  private static final class Outcome {
    boolean connected;          // the transaction succeeded
    boolean reset;              // its status showed a reset
    boolean restarted;          // the chip was restored: its measurements start again
    boolean measured;           // it brought a new colour measurement
    boolean proximityMeasured;  // it brought a new proximity measurement
    Tincta.Snapshot snapshot;   // what it read
    long when;
  }

  // With the lock held: the chip measures under new settings from when on.
  // Data-ready bits seen within a period of it may be those of a measurement
  // made before, so none is trusted until the chip has had a period to
  // measure anew; the next poll is due then too.
  private void restartedLocked(long when) {
    m_restarted = true;
    m_restartedAt = when;
    m_trustAfter = m_ratePeriodNanos;
    m_anchored = true;
    m_anchor = when;
  }

  private void run() {
    while (true) {
      final Pending tried;
      final boolean pollNow;
      synchronized (m_lock) {
        if (m_stopping) {
          return;
        }
        if (m_settingsChanged) {
          // Settings are written as soon as they are asked for, between polls.
          m_settingsChanged = false;
          if (m_sensor == null) {
            continue;  // nothing to write them to
          }
          pollNow = false;
        } else {
          // From the start of one poll to the start of the next: never more
          // than one poll per period, however late the thread wakes.
          if (m_anchored) {
            final long wait = m_periodNanos - (m_time.nanoTime() - m_anchor);
            if (wait > 0) {
              waitLocked(wait);
              continue;
            }
          }
          m_anchored = true;
          m_anchor = m_time.nanoTime();
          pollNow = true;
        }
        // Writes that failed earlier are tried again with each poll.
        tried = m_pending.copy();
      }

      final boolean writing = m_sensor != null && (!pollNow || tried.any());
      final Pending left = tried.copy();
      final boolean changed = writing && applySettings(left);
      final long written = m_time.nanoTime();
      final Outcome outcome = pollNow ? poll() : null;
      if (outcome != null && changed) {
        // Data-ready bits read just after a write are from before it.
        outcome.measured = false;
        outcome.proximityMeasured = false;
      }
      final Tincta.Settings now = writing ? m_sensor.getSettings() : null;

      synchronized (m_lock) {
        if (writing) {
          settleSettingsLocked(tried, left, now);
        }
        if (outcome == null) {
          if (changed) {
            restartedLocked(written);
          }
        } else {
          if (changed || outcome.restarted) {
            restartedLocked(outcome.when);
          }
          publishLocked(outcome);
        }
        m_lock.notifyAll();
      }
    }
  }

  // Wait on the lock, held, for at most nanos or until notified.
  private void waitLocked(long nanos) {
    try {
      m_time.await(m_lock, nanos);
    } catch (InterruptedException e) {
      // Only close() stops the reader; it notifies, so the loop sees it.
    }
  }

  // One poll: the transaction, and the restore after a reset. Runs without the lock.
  private Outcome poll() {
    final Outcome outcome = new Outcome();
    if (m_sensor == null) {
      return outcome;
    }
    final Optional<Tincta.StatusSnapshot> read = m_sensor.getStatusSnapshot();
    outcome.when = m_time.nanoTime();
    if (read.isEmpty()) {
      return outcome;
    }
    outcome.connected = true;
    final int status = read.get().status;
    if (read.get().resetFlag()) {
      outcome.reset = true;
      m_healing = true;
      DriverStationReports.warning("ZOVEN color sensor has reset; restoring its settings");
    }
    if (m_healing) {
      // The counts of a chip that has reset, or is not yet restored, are not a
      // measurement: its measurements are off.
      m_healing = !m_sensor.reinitialize();
      outcome.restarted = !m_healing;
      outcome.when = m_time.nanoTime();
      return outcome;
    }
    // Simulated values are a measurement at every poll; the chip says in its
    // status which channels it has measured since the status was last read.
    // The restart fields are the reader thread's own, written under the lock.
    final boolean simulated = m_sensor.isSimulated();
    final boolean trusted = !m_restarted || outcome.when - m_restartedAt >= m_trustAfter;
    outcome.measured =
        trusted && (simulated || (status & Tincta.kStatusLightDataReady) != 0);
    outcome.proximityMeasured =
        trusted && (simulated || (status & Tincta.kStatusProximityDataReady) != 0);
    outcome.snapshot = read.get().snapshot;
    return outcome;
  }

  private void publishLocked(Outcome outcome) {
    m_latest = m_latest.withPoll(outcome.connected);
    if (outcome.reset) {
      m_resets++;
    }
    if (outcome.proximityMeasured) {
      m_latest = m_latest.withProximity(outcome.snapshot.proximity);
    }
    if (outcome.measured) {
      m_latest = m_latest.withMeasurement(outcome.snapshot, outcome.when);
    }
  }
}

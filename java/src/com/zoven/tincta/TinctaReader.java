package com.zoven.tincta;

import edu.wpi.first.wpilibj.DriverStation;
import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.util.Color;
import java.time.Duration;
import java.util.Objects;
import java.util.Optional;

/**
 * Reads a sensor on a thread of its own, so that a robot loop takes the
 * latest measurement without waiting on the bus.
 *
 * <p>The reader polls once per measurement period: by default the longer of
 * the colour and proximity measurement rates the sensor is set to (100 ms
 * with the default configuration), or a period set with {@link #setPeriod}.
 * Each poll is one transaction, which brings the status with the data: when
 * the status shows that the sensor has reset, the reader reports it once to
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

  /** The latest measurement, as robot code sees it. */
  public static final class Reading {
    /** Red, green, blue and infrared counts; all zero before the first measurement. */
    public final Tincta.RawColor raw;
    /**
     * Red, green and blue divided by their sum, as {@link Tincta#getColor()}
     * gives it; {@code new Color(0, 0, 0)} before the first measurement.
     */
    public final Color color;
    /** Proximity count, higher is closer. */
    public final long proximity;
    /** When the measurement was read, in {@link System#nanoTime()}; 0 before the first. */
    public final long measuredAtNanos;
    /** Successful polls so far: 0 before the first measurement, one more with each new one. */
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
      return hasMeasurement() ? Duration.ofNanos(System.nanoTime() - measuredAtNanos) : kLongest;
    }

    Reading withPoll(boolean connected) {
      return new Reading(raw, color, proximity, measuredAtNanos, sequence, polls + 1, false,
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

  // The reader thread's own state: a reset was seen and reinitialize has not yet succeeded.
  private boolean m_healing;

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
    this(sensor, false);
  }

  private TinctaReader(Tincta sensor, boolean owned) {
    m_sensor = sensor;
    m_owned = owned;
    if (sensor == null) {
      DriverStation.reportError("TinctaReader was given no ZOVEN color sensor", false);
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
    final Duration rate = colorPeriod(settings.colorRate);
    final Duration integration =
        Duration.ofNanos(400_000_000L >> (20 - Tincta.colorResolutionBits(settings.colorResolution)));
    final Duration color = rate.compareTo(integration) >= 0 ? rate : integration;
    final Duration proximity = proximityPeriod(settings.proximityRate);
    return color.compareTo(proximity) >= 0 ? color : proximity;
  }

  private static Duration colorPeriod(Tincta.ColorMeasurementRate rate) {
    switch (rate) {
      case k25ms:
        return Duration.ofMillis(25);
      case k50ms:
        return Duration.ofMillis(50);
      case k200ms:
        return Duration.ofMillis(200);
      case k500ms:
        return Duration.ofMillis(500);
      case k1000ms:
        return Duration.ofMillis(1000);
      case k2000ms:
        return Duration.ofMillis(2000);
      default:
        return Duration.ofMillis(100);
    }
  }

  private static Duration proximityPeriod(Tincta.ProximityMeasurementRate rate) {
    switch (rate) {
      case k6ms:
        return Duration.ofNanos(6_250_000);
      case k12ms:
        return Duration.ofNanos(12_500_000);
      case k25ms:
        return Duration.ofMillis(25);
      case k100ms:
        return Duration.ofMillis(100);
      case k200ms:
        return Duration.ofMillis(200);
      case k400ms:
        return Duration.ofMillis(400);
      default:
        return Duration.ofMillis(50);
    }
  }

  // Write what is pending, on the reader's thread and without the lock held.
  // Each flag left set names a write that did not stick.
  private void applySettings(Pending pending) {
    if (pending.gain) {
      m_sensor.setGain(pending.gainValue);
      pending.gain = m_sensor.getSettings().gain != pending.gainValue;
    }
    if (pending.color) {
      m_sensor.configureColorSensor(pending.colorResolution, pending.colorRate);
      Tincta.Settings now = m_sensor.getSettings();
      pending.color = now.colorResolution != pending.colorResolution
          || now.colorRate != pending.colorRate;
    }
    if (pending.proximity) {
      m_sensor.configureProximitySensor(pending.proximityResolution, pending.proximityRate);
      Tincta.Settings now = m_sensor.getSettings();
      pending.proximity = now.proximityResolution != pending.proximityResolution
          || now.proximityRate != pending.proximityRate;
    }
    if (pending.led) {
      m_sensor.configureProximitySensorLED(pending.ledFrequency, pending.ledCurrent,
          pending.ledPulses);
      Tincta.Settings now = m_sensor.getSettings();
      pending.led = now.ledFrequency != pending.ledFrequency
          || now.ledCurrent != pending.ledCurrent || now.ledPulses != pending.ledPulses;
    }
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
    boolean connected;  // the transaction succeeded
    boolean reset;      // its status showed a reset
    Tincta.Snapshot measurement;  // its counts, when they are a measurement
    long when;
  }

  private void run() {
    boolean polledOnce = false;
    long lastStart = 0;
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
          final long wait = m_periodNanos - (System.nanoTime() - lastStart);
          if (polledOnce && wait > 0) {
            waitLocked(wait);
            continue;
          }
          polledOnce = true;
          lastStart = System.nanoTime();
          pollNow = true;
        }
        // Writes that failed earlier are tried again with each poll.
        tried = m_pending.copy();
      }

      final boolean writing = m_sensor != null && (!pollNow || tried.any());
      final Pending left = tried.copy();
      if (writing) {
        applySettings(left);
      }
      final Outcome outcome = pollNow ? poll() : null;
      final Tincta.Settings now = writing ? m_sensor.getSettings() : null;

      synchronized (m_lock) {
        if (writing) {
          settleSettingsLocked(tried, left, now);
        }
        if (outcome != null) {
          publishLocked(outcome);
        }
        m_lock.notifyAll();
      }
    }
  }

  // Wait on the lock, held, for at most nanos or until notified.
  private void waitLocked(long nanos) {
    try {
      m_lock.wait(nanos / 1_000_000, (int) (nanos % 1_000_000));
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
    outcome.when = System.nanoTime();
    if (read.isEmpty()) {
      return outcome;
    }
    outcome.connected = true;
    final boolean reset = read.get().resetFlag();
    // The counts of a chip that has reset, or is not yet restored, are not a
    // measurement: its measurements are off.
    final boolean measured = !reset && !m_healing;
    if (reset) {
      outcome.reset = true;
      m_healing = true;
      DriverStation.reportWarning("ZOVEN color sensor has reset; restoring its settings", false);
    }
    if (m_healing) {
      m_healing = !m_sensor.reinitialize();
    }
    if (measured) {
      outcome.measurement = read.get().snapshot;
    }
    return outcome;
  }

  private void publishLocked(Outcome outcome) {
    m_latest = m_latest.withPoll(outcome.connected);
    if (outcome.reset) {
      m_resets++;
    }
    if (outcome.measurement != null) {
      m_latest = m_latest.withMeasurement(outcome.measurement, outcome.when);
    }
  }
}
